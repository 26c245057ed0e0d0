#!/usr/bin/env bash
# Songs opened while the program runs, on a private session bus: a start with two songs
# (one relative to its folder) hands them to the running instance and ends at once with
# status 0, taking no registry slot; that instance makes them the dropped-files list and
# plays it. Starts that go on as before and take slot 2 of the registry with a list of
# their own: --new-instance, no items, no session bus variable, a bus that cannot be
# reached, an instance that does not answer. A start of another home folder is not taken
# and becomes instance 1 there.
# When the first instance ends, the second takes the bus name over and is handed songs.
# The media controls' metadata gives a song's cover (a picture beside it) as mpris:artUrl,
# and none for a song without one.
#
#   running_instance_test.sh PROGRAM
#
# Needs a display (it runs with the GUI tests), dbus-run-session, gdbus and sox. Every
# wait is for something the program leaves behind, bounded.
set -euo pipefail

prog=$1
if [ -z "${SV_TEST_ON_OWN_BUS:-}" ]; then
  SV_TEST_ON_OWN_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

. "$(dirname "$0")/run_setup.sh" running

fail() {
  echo "FAILED: $*" >&2
  for f in "$work"/*.out "$work"/home*/svLog.txt; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}

. "$(dirname "$0")/wait_for.sh"

[ -x "$prog" ] || fail "no program $prog"
home=$work/home
mkdir -p "$home" "$work/home2"
for song in "a" "b song" "c"; do
  sox -n -r 44100 -c 2 -b 16 "$work/$song.wav" synth 60 sine 440 gain -6
done
printf '%s\n' "$work/a.wav" > "$work/first.svf"

# sv [ENV ARGUMENTS...] -- ARGUMENTS...: the program on the home folder $svhome (default
# $home), ended after $svtimeout seconds when that is set. It takes the place of the
# (sub)shell it runs in: in the background, $! is the program.
sv() {
  local extra=()
  while [ "$1" != -- ]; do extra+=("$1"); shift; done
  shift
  exec env -u XDG_RUNTIME_DIR "${extra[@]}" SONIVAR_HOME="${svhome:-$home}" SDL_AUDIODRIVER=dummy \
    NO_AT_BRIDGE=1 ${svtimeout:+timeout "$svtimeout"} "$prog" "$@"
}

bus() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method "org.freedesktop.DBus.$1" "$2"
}
has_owner() { bus NameHasOwner "$1" | grep -q true; }
metadata() {
  gdbus call --session --dest org.mpris.MediaPlayer2.sonivar --object-path /org/mpris/MediaPlayer2 \
    --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Metadata
}
status_is() {
  gdbus call --session --dest org.mpris.MediaPlayer2.sonivar --object-path /org/mpris/MediaPlayer2 \
    --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player PlaybackStatus |
    grep -q "'$1'"
}
# slot HOME N: the process id in registry slot N (1..32) of that home folder.
slot() { od -An -tu4 -j $(( ($2 - 1) * 4 )) -N4 "$1/svsettings/svInstances.svi" | tr -d ' '; }
slot_is() { [ "$(slot "$1" "$2")" = "$3" ]; }
# in_queue PID: the process has asked for org.sonivar.Sonivar (owns it or waits for it).
in_queue() {
  local name
  for name in $(bus ListQueuedOwners org.sonivar.Sonivar | grep -o ':[0-9.]*'); do
    bus GetConnectionUnixProcessID "$name" | grep -q "uint32 $1," && return 0
  done
  return 1
}
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }
file_is() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }
first_line_is() { [ -f "$1" ] && [ "$(head -n 1 "$1")" = "$2" ]; }

# end PID WHAT: SIGTERM ends an instance as its Quit command does.
end() {
  kill -s TERM "$1"
  wait_for 60 "$2 to end" ended "$1"
  wait "$1" || fail "$2 ended with status $?"
}

# hand_over WHAT ARGS...: a start from $work that must hand its items over: it ends with
# status 0 within a few seconds.
hand_over() {
  local what=$1 status=0
  shift
  (cd "$work" && svtimeout=15 sv -- "$@") > "$work/handover.out" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$what: the start ended with status $status, not 0"
}

# ---- The first instance ------------------------------------------------------------------
sv -- "$work/first.svf" > "$work/first.out" 2>&1 &
first=$!
pids+=("$first")
both_names() { has_owner org.sonivar.Sonivar && has_owner org.mpris.MediaPlayer2.sonivar; }
wait_for 60 "the first instance's bus names" both_names
wait_for 60 "the first list to play" status_is Playing
# Its song has no cover: the media controls give none. One beside the next songs.
! metadata | grep -q "mpris:artUrl" || fail "a song without a cover has an mpris:artUrl"
printf 'picture' > "$work/cover.jpg"
slot_is "$home" 1 "$first" || fail "the first instance is not in slot 1"

# ---- Two songs handed over ---------------------------------------------------------------
hand_over "a start with two songs" "b song.wav" "$work/c.wav"
slot_is "$home" 2 0 || fail "the start took registry slot 2: $(slot "$home" 2)"
! has_owner org.mpris.MediaPlayer2.sonivar.instance2 || fail "a second instance came up"
drop=$home/svsettings/svdrop.svf
wait_for 30 "the dropped-files list of the two songs" file_is "$drop" "$work/b song.wav
$work/c.wav"
wait_for 30 "the dropped-files list to be current" \
  first_line_is "$home/svsettings/svrecentlistname.txt" "$drop"
on_b_song() { metadata | grep -q "'xesam:title': <'b song'>"; }
wait_for 30 "the first song handed over to play" on_b_song
has_cover() { metadata | grep -q "'mpris:artUrl': <'file://$work/cover.jpg'>"; }
wait_for 30 "the cover beside the song handed over" has_cover
wait_for 30 "the songs handed over to play" status_is Playing
running "$first" || fail "the first instance ended"
echo "two songs handed to the running instance"

# ---- Starts that go on as before ---------------------------------------------------------
# The new instance is up, its quit signals watched, once it has its media controls'
# bus name or has logged that it has no bus.
on_bus() { has_owner org.mpris.MediaPlayer2.sonivar.instance2; }
nobus_lines() { grep -c "^2 .*MprisStart no session bus" "$home/svLog.txt" || true; }
nobus_logged() { [ "$(nobus_lines)" -gt "$nobus_before" ]; }

# LABEL|ENVIRONMENT (env arguments)|ARGUMENTS|LIST OF THE NEW INSTANCE ("" none)|UP WHEN
cases=(
  "--new-instance||--new-instance $work/c.wav|$work/c.wav|on_bus"
  "no items||||on_bus"
  "no session bus variable|-u DBUS_SESSION_BUS_ADDRESS|$work/c.wav|$work/c.wav|nobus_logged"
  "an unreachable bus|DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus|$work/c.wav|$work/c.wav|nobus_logged"
)
for row in "${cases[@]}"; do
  IFS='|' read -r label extra args list up <<<"$row"
  # A row with items makes the new instance's list anew; without items it opens the
  # list used last (the row before left it), so no box about a missing list holds it.
  [ -z "$list" ] || rm -f "$home/svsettings2/svdrop.svf"
  nobus_before=$(nobus_lines)
  # shellcheck disable=SC2086  # the rows' words are split on purpose
  sv $extra -- $args > "$work/second.out" 2>&1 &
  second=$!
  pids+=("$second")
  wait_for 60 "$label: the start to take slot 2" slot_is "$home" 2 "$second"
  if [ -n "$list" ]; then
    wait_for 60 "$label: the new instance's own list" file_is "$home/svsettings2/svdrop.svf" "$list"
  fi
  wait_for 60 "$label: the new instance to be up" "$up"
  running "$second" || fail "$label: the new instance ended"
  end "$second" "$label: the new instance"
  slot_is "$home" 2 0 || fail "$label: slot 2 not given back"
  echo "$label: another instance started"
done
grep -q -- "--new-instance" "$home/svLog.txt" 2>/dev/null && fail "--new-instance was read as an item"
file_is "$drop" "$work/b song.wav
$work/c.wav" || fail "the first instance's list changed: $(cat "$drop")"

# A start of another home folder is not taken by this instance: it is instance 1 there.
svhome=$work/home2 sv -- "$work/a.wav" > "$work/home2.out" 2>&1 &
other=$!
pids+=("$other")
wait_for 60 "the other home's start to take its slot 1" slot_is "$work/home2" 1 "$other"
wait_for 60 "the other home's own list" file_is "$work/home2/svsettings/svdrop.svf" "$work/a.wav"
wait_for 60 "the other home's instance to ask for the bus name" in_queue "$other"
end "$other" "the other home's instance"
file_is "$drop" "$work/b song.wav
$work/c.wav" || fail "the other home's songs went to this instance: $(cat "$drop")"
echo "another home folder: an instance of its own"

# An instance that does not answer (stopped here) holds a start only a few seconds: the
# start logs the failed call and comes up as another instance.
kill -s STOP "$first"
sv -- "$work/c.wav" > "$work/second.out" 2>&1 &
second=$!
pids+=("$second")
wait_for 30 "the start past a silent instance to take slot 2" slot_is "$home" 2 "$second"
grep -q "^0 .*HandItemsToRunningInstance Open failed, starting an instance: " "$home/svLog.txt" ||
  fail "no log line of the unanswered call"
wait_for 60 "the start past a silent instance to be up" on_bus
end "$second" "the instance past a silent one"
kill -s CONT "$first"
echo "a silent instance: another instance started"

# ---- The name passes on -------------------------------------------------------------------
sv -- --new-instance "$work/c.wav" > "$work/second.out" 2>&1 &
second=$!
pids+=("$second")
wait_for 60 "instance 2's bus name" has_owner org.mpris.MediaPlayer2.sonivar.instance2
end "$first" "the first instance"
wait_for 30 "instance 2 to take the name over" has_owner org.sonivar.Sonivar
hand_over "a start after the first instance ended" "$work/a.wav"
wait_for 30 "instance 2's dropped-files list" file_is "$home/svsettings2/svdrop.svf" "$work/a.wav"
running "$second" || fail "instance 2 ended"
end "$second" "instance 2"
echo "the bus name passed to instance 2"
echo "running instance: all checks passed"
