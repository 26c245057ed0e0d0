#!/usr/bin/env bash
# The real program ended by a real signal: for each of SIGTERM, SIGINT and SIGHUP, the
# program playing a song given on its command line (into SDL's disk driver) gets the
# signal and ends as the Quit command ends it: the song is stopped, its play mark is
# saved in the list's settings file, the registry slot is given back and the process
# exits with status 0. A program that ignores the signal, or is killed by it, fails.
# Then the same list with Loop List off: once its song has played, the program shows
# "All songs in the list have played" in a message box, and SIGTERM must end it there,
# with nobody to answer the box.
#
#   quit_signals_test.sh PROGRAM
#
# Then Quit from the media controls with that box up, and SIGTERM with a file output
# chosen (the songs not started).
#
# Needs a display (it runs with the GUI tests), sox, python3, xwininfo, dbus-daemon and gdbus. Every wait is for something the
# program leaves behind, bounded.
set -euo pipefail

prog=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/sonivar-signals.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ]; then { kill -9 "$pid" && wait "$pid"; } 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  for f in "$work"/*/out "$work"/*/svLog.txt; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}

. "$(dirname "$0")/wait_for.sh"
. "$(dirname "$0")/settings_record.sh"

running() { kill -0 "$pid" 2>/dev/null; }
ended() { ! running; }

# start HOME DEVICEFILE [SONG]: the program on the song (the 60-second one when none is
# named), into SDL's disk driver, on the session bus at $svbus (none when unset); pid is
# its id.
start() {
  env SONIVAR_HOME="$1" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$2" \
      DBUS_SESSION_BUS_ADDRESS="${svbus:-unix:path=/nonexistent}" NO_AT_BRIDGE=1 \
      "$prog" "${3:-$work/song.wav}" > "$1/out" 2>&1 &
  pid=$!
}

# ended_in_order WHAT: fails unless the program ends, after WHAT, with status 0 and
# gives back slot 1 of the instance registry.
ended_in_order() {
  wait_for 60 "the program to end after $1" ended
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "$1: exit status $status (a signal's death is 128 + its number)"
  local slot
  slot=$(od -An -tu4 -N4 "$home/svsettings/svInstances.svi" | tr -d ' ')
  [ "$slot" = 0 ] || fail "$1: registry slot 1 still holds '$slot'"
}

# end_by SIGNAL WHAT: sends the signal; the program must end in order.
end_by() {
  kill -s "$1" "$pid"
  ended_in_order "$2"
}

[ -x "$prog" ] || fail "no program $prog"
sox -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 60 sine 440 gain -6
# The dropped-songs list is remade at every start with no song played, so the runs that
# wait for its end play a short song.
sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 1 sine 440 gain -6

for sig in TERM INT HUP; do
  home=$work/$sig
  mkdir -p "$home"
  start "$home" "$home/device.raw"
  # The song plays once the device has taken sound.
  wait_for 60 "the song to play before SIG$sig" test -s "$home/device.raw"
  end_by "$sig" "SIG$sig"
  # What the Quit command also leaves: the song's play mark saved at the head of the
  # list's settings file.
  mark=$(od -An -tu2 -N2 "$home/svsettings/svdrop.svs" | tr -d ' ')
  [ "$mark" = 1 ] || fail "SIG$sig: play mark '$mark' in svdrop.svs, not 1"
  echo "SIG$sig: the program ended in order"
done
# The TERM run's list again, with Loop List off in its settings (the record ends the
# file; Loop List is its 32-bit word at byte 20).
home=$work/TERM
set_record_words "$home/svsettings/svdrop.svs" 20 0
start "$home" "$home/device2.raw" "$work/short.wav"
# A message box's title is the program's title, a colon and its caption.
box_shown() { xwininfo -root -tree | grep -q '"Sonivar : '; }
wait_for 60 "the all-songs-played box" box_shown
end_by TERM "SIGTERM with the box up"
echo "SIGTERM with a message box up: the program ended in order"

# The same box up, and Quit from the media controls on a session bus of the test's own.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
busaddress=$(echo "$bus" | sed -n 1p)
buspid=$(echo "$bus" | sed -n 2p)
trap 'kill "$buspid" 2>/dev/null || true; cleanup' EXIT
svbus=$busaddress start "$home" "$home/device3.raw" "$work/short.wav"
wait_for 60 "the all-songs-played box (on a bus)" box_shown
owned() {
  DBUS_SESSION_BUS_ADDRESS="$busaddress" gdbus call --session --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner \
    org.mpris.MediaPlayer2.sonivar | grep -q true
}
wait_for 60 "the media controls on the bus" owned
DBUS_SESSION_BUS_ADDRESS="$busaddress" gdbus call --session --dest org.mpris.MediaPlayer2.sonivar \
  --object-path /org/mpris/MediaPlayer2 --method org.mpris.MediaPlayer2.Quit > /dev/null
ended_in_order "Quit with the box up"
echo "media controls' Quit with a message box up: the program ended in order"

# A file output chosen (WAV, the output word at byte 3056 of the record): the songs of
# the command line wait for Play, and SIGTERM ends the idle program.
set_record_words "$home/svsettings/svdrop.svs" 3056 3
start "$home" "$home/device4.raw"
# The main window by its name (the toolkit's own hidden window has the program's class,
# "Sonivar", from before the startup).
main_shown() { xwininfo -root -tree | grep -qE '^ *0x[0-9a-f]+ "Sonivar'; }
wait_for 60 "the main window with a file output" main_shown
end_by TERM "SIGTERM with a file output chosen"
echo "SIGTERM with a file output chosen: the program ended in order"
# SIGTERM as soon as the toolkit has made its first (hidden) window, before the startup
# has begun: the signal waits until the startup watches for it.
home=$work/early
mkdir -p "$home"
start "$home" "$home/device.raw" "$work/short.wav"
toolkit_up() { xwininfo -root -tree | grep -qE '^ *0x[0-9a-f]+ "sonivar": \("sonivar"'; }
for ((i = 0; i < 6000; i++)); do toolkit_up && break; sleep 0.01; done
toolkit_up || fail "timed out waiting for the toolkit's first window"
end_by TERM "SIGTERM before the startup"
echo "SIGTERM before the startup: the program ended in order"
# The very first start, no list and no songs: SIGTERM while its "No song list." box is
# up, before the startup is done.
home=$work/first
mkdir -p "$home"
env SONIVAR_HOME="$home" SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    NO_AT_BRIDGE=1 "$prog" > "$home/out" 2>&1 &
pid=$!
wait_for 60 "the No song list box" box_shown
end_by TERM "SIGTERM with the first start's box up"
echo "SIGTERM during the first start's box: the program ended in order"
echo "quit signals: all checks passed"
