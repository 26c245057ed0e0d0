#!/usr/bin/env bash
# The program's windows under a real window manager: openbox on a virtual display of the
# test's own, its work area short of the screen by a 40-pixel strip along the top (the
# manager's top margin, where a panel would be). The program starts with songs on its
# command line (the dropped-files list), first in a fresh home folder (the factory
# layout), then with the list's settings holding the pile a window manager used to leave
# (every window at the screen's corner, the title bars above its top). Each time every
# window's outer frame, its decorations as the manager reports them included, must lie
# inside the work area, and no two of the main, List and Equalizer windows may overlap
# (so the Equalizer covers no part of the main window). A picture of the screen is saved
# each time: window_manager_factory.png and window_manager_piled.png in OUTPUT_DIR (or
# $SV_TEST_OUTPUT).
#
#   window_manager_test.sh PROGRAM OUTPUT_DIR
#
# Needs Xvfb, openbox, xprop, xwininfo, import (ImageMagick), sox and python3. Every wait
# is for something the display, the window manager or the program leaves behind, bounded.
set -euo pipefail

prog=$1
out=${SV_TEST_OUTPUT:-$2}
. "$(dirname "$0")/run_setup.sh" wm

geometry=""  # the windows' frames as last read, for the failure report
fail() {
  echo "FAILED: $*" >&2
  [ -n "$geometry" ] && echo "--- the windows' outer frames (x y width height):" >&2 && echo "$geometry" >&2
  for f in "$work"/*.out "$work"/home/svLog.txt; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 200 "$f" >&2; }
  done
  exit 1
}

. "$(dirname "$0")/wait_for.sh"
. "$(dirname "$0")/settings_record.sh"

for tool in Xvfb openbox xprop xwininfo import sox python3; do
  command -v "$tool" >/dev/null || fail "no $tool (scripts/install-deps.sh installs it)"
done
[ -x "$prog" ] || fail "no program $prog"
mkdir -p "$out"

# ---- The display and its window manager ----------------------------------------------------
# The server picks a free display number itself (-displayfd).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.out" 2>&1 &
pids+=($!)
wait_for 60 "the virtual display" test -s "$work/display"
export DISPLAY=:$(tr -d '\n' <"$work/display")

mkdir -p "$work/wmhome"
cat > "$work/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>40</top><bottom>0</bottom><left>0</left><right>0</right></margins>
</openbox_config>
EOF
env HOME="$work/wmhome" XDG_CONFIG_HOME="$work/wmhome" XDG_CACHE_HOME="$work/wmhome" \
    XDG_DATA_HOME="$work/wmhome" openbox --sm-disable --config-file "$work/rc.xml" \
    > "$work/openbox.out" 2>&1 &
pids+=($!)
# The manager runs once the root window names its check window and that window names
# the manager.
wm_running() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK | grep -o '0x[0-9a-f]*') || return 1
  xprop -id "$check" _NET_WM_NAME | grep -q '"Openbox"'
}
wait_for 60 "openbox to manage the display" wm_running
# x y width height of the work area, once it leaves the top margin out.
work_area() { xprop -root _NET_WORKAREA | sed -n 's/.*= *\([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p'; }
margin_taken() { [ "$(work_area)" = "0 40 1280 984" ]; }
wait_for 60 "the work area without the top margin" margin_taken
read -r ax ay aw ah < <(work_area)

# ---- The windows as the manager frames them ---------------------------------------------------
# frame ID: "x y width height" of the window's outer frame: the client's place on the
# root less the frame extents the manager sets (left, right, top, bottom).
frame() {
  local extents l r t b x y w h
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep -o '[0-9]*, [0-9]*, [0-9]*, [0-9]*') || return 1
  IFS=', ' read -r l r t b <<<"$extents"
  eval "$(xwininfo -id "$1" | sed -n -e 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/x=\1/p' \
      -e 's/^ *Absolute upper-left Y: *\(-*[0-9]*\)/y=\1/p' -e 's/^ *Width: *\([0-9]*\)/w=\1/p' \
      -e 's/^ *Height: *\([0-9]*\)/h=\1/p')"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Reads the frames of the main, List and Equalizer windows into main, list and eq (and
# geometry). The main window's title names the dropped-files list, the Equalizer's ends
# in its name, and the List window's names its view.
read_windows() {
  local clients id name mainid="" listid="" eqid=""
  clients=$(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*') || return 1
  [ "$(wc -w <<<"$clients")" -eq 3 ] || return 1
  for id in $clients; do
    name=$(xprop -id "$id" _NET_WM_NAME)
    case $name in
      *'"Sonivar svdrop'*) mainid=$id ;;
      *'"Sonivar Equalizer"') eqid=$id ;;
      *) listid=$id ;;
    esac
  done
  [ -n "$mainid" ] && [ -n "$listid" ] && [ -n "$eqid" ] || return 1
  main=$(frame "$mainid") && list=$(frame "$listid") && eq=$(frame "$eqid") || return 1
  geometry=$(printf 'main       %s\nList       %s\nEqualizer  %s\nwork area  %s' \
    "$main" "$list" "$eq" "$ax $ay $aw $ah")
}
inside() {  # "x y w h": inside the work area
  local x y w h
  read -r x y w h <<<"$1"
  ((x >= ax && y >= ay && x + w <= ax + aw && y + h <= ay + ah))
}
apart() {  # "x y w h" "x y w h": no common area
  local x1 y1 w1 h1 x2 y2 w2 h2
  read -r x1 y1 w1 h1 <<<"$1"
  read -r x2 y2 w2 h2 <<<"$2"
  ((x1 + w1 <= x2 || x2 + w2 <= x1 || y1 + h1 <= y2 || y2 + h2 <= y1))
}
why=""  # what the last look found wrong
good_layout() {
  why="not every window is managed yet"
  read_windows || return 1
  local name
  for name in main list eq; do
    why="the $name window's frame is not inside the work area"
    inside "${!name}" || return 1
  done
  why="the Equalizer covers the main window"
  apart "$eq" "$main" || return 1
  why="the List window covers the main window"
  apart "$list" "$main" || return 1
  why="the List and Equalizer windows overlap"
  apart "$list" "$eq" || return 1
}
# The layout holds, the same in three looks in a row: the windows have come to rest.
last="" steady=0
settled() {
  if ! good_layout; then
    steady=0
    return 1
  fi
  if [ "$geometry" = "$last" ]; then
    steady=$((steady + 1))
  else
    last=$geometry steady=1
  fi
  ((steady >= 3))
}

# ---- The program -----------------------------------------------------------------------
home=$work/home
mkdir -p "$home"
sox -n -r 44100 -c 2 -b 16 "$work/first.wav" synth 60 sine 440 gain -6
sox -n -r 44100 -c 2 -b 16 "$work/second.wav" synth 60 sine 660 gain -6
pid=
run() {  # NAME: starts the program on both songs, checks the layout, saves the picture
  env SONIVAR_HOME="$home" GDK_BACKEND=x11 SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=1 \
      "$prog" "$work/first.wav" "$work/second.wav" > "$work/$1.out" 2>&1 &
  pid=$!
  pids+=("$pid")
  last="" steady=0
  # Bounded like wait_for, but the picture is taken whether or not the layout holds.
  for ((i = 0; i < 1200; i++)); do
    settled && break
    sleep 0.1
  done
  import -window root "$out/window_manager_$1.png" || fail "no picture of the screen"
  ((steady >= 3)) || fail "$1 layout: $why"
  echo "$1 layout: every frame inside the work area, the windows apart"
  echo "$geometry"
  kill -TERM "$pid"
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  wait_for 60 "the program to end" ended
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$1 layout: exit status $status"
}

# The factory layout, in a fresh home.
run factory

# The pile: every window's rectangle of both size sets at the screen's corner, the List
# and Equalizer windows' title bars above the screen's top. The record ends the list's
# settings file; its geometry starts at byte 2664: the x, y, width and height pairs of
# the main, Equalizer, Effects and List windows.
pile=()
for corner in "0 0 0" "1 0 -15" "3 0 -15"; do  # window x y
  read -r window x y <<<"$corner"
  for sizeset in 0 1; do
    pile+=($((2664 + window * 32 + sizeset * 4)) "$x" $((2664 + window * 32 + 8 + sizeset * 4)) "$y")
  done
done
set_record_words "$home/svsettings/svdrop.svs" "${pile[@]}"
run piled
echo "window manager: all checks passed"
