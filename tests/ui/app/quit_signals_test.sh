#!/usr/bin/env bash
# The real program ended by a real signal: for each of SIGTERM, SIGINT and SIGHUP, the
# program playing a song given on its command line (into SDL's disk driver) gets the
# signal and ends as the Quit command ends it: the song is stopped, its play mark is
# saved in the list's settings file, the registry slot is given back and the process
# exits with status 0. A program that ignores the signal, or is killed by it, fails.
# Then the same list with Loop List off, its song already played: the program shows
# "All songs in the list have played" in a message box, and SIGTERM must end it there,
# with nobody to answer the box.
#
#   quit_signals_test.sh PROGRAM
#
# Needs a display (it runs with the GUI tests), sox, python3 and xwininfo. Every wait is for something the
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

running() { kill -0 "$pid" 2>/dev/null; }
ended() { ! running; }

# start HOME DEVICEFILE: the program on the song, into SDL's disk driver; pid is its id.
start() {
  env SONIVAR_HOME="$1" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$2" \
      DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent NO_AT_BRIDGE=1 \
      "$prog" "$work/song.wav" > "$1/out" 2>&1 &
  pid=$!
}

# end_by SIGNAL WHAT: sends the signal and fails unless the program then ends with
# status 0 and gives back slot 1 of the instance registry.
end_by() {
  kill -s "$1" "$pid"
  wait_for 60 "the program to end after $2" ended
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "$2: exit status $status (a signal's death is 128 + its number)"
  local slot
  slot=$(od -An -tu4 -N4 "$home/svsettings/svInstances.svi" | tr -d ' ')
  [ "$slot" = 0 ] || fail "$2: registry slot 1 still holds '$slot'"
}

[ -x "$prog" ] || fail "no program $prog"
sox -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 60 sine 440 gain -6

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
python3 - "$home/svsettings/svdrop.svs" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = len(data) - 6032 + 20
data[at:at + 4] = struct.pack("<i", 0)
open(path, "wb").write(data)
PY
start "$home" "$home/device2.raw"
# A message box's title is the program's title, a colon and its caption.
box_shown() { xwininfo -root -tree | grep -q '"Sonivar : '; }
wait_for 60 "the all-songs-played box" box_shown
end_by TERM "SIGTERM with the box up"
echo "SIGTERM with a message box up: the program ended in order"
echo "quit signals: all checks passed"
