#!/usr/bin/env bash
# The headless converter of the real program: `sonivar --convert` with no display at
# all converts a folder of songs (one per line on stdout, then the summary) and exits 0,
# the same files on one thread as on three; a broken song makes it print a failed line,
# leave no file for it and exit 1; without --to the files go to the settings' output
# folder (<home>/svfileout by the factory settings); no instance registry slot is taken;
# bad arguments exit 2 with the usage on stderr and nothing on stdout; Ctrl-C stops it
# leaving only whole files.
#
#   convert_program_test.sh PROGRAM MEDIA_DIR
set -euo pipefail

prog=$1
media=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/sonivar-convert.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  for f in "$work"/*.out "$work"/*.err "$work"/home/svLog.txt; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}

# Runs the program with no display and the test's home; stdout in $1.out, stderr in
# $1.err; prints the exit status.
run() {
  local tag=$1
  shift
  local rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS SONIVAR_HOME="$work/home" \
    "$prog" "$@" >"$work/$tag.out" 2>"$work/$tag.err" || rc=$?
  echo "$rc"
}

mkdir -p "$work/in" "$work/home"
songs=(sine_s16_44100_2.flac sine_22050_1.mp3 sweep60_8000_1.ogg)
for s in "${songs[@]}"; do cp "$media/$s" "$work/in/"; done

for jobs in 1 3; do
  rc=$(run "jobs$jobs" --convert wav --to "$work/out$jobs" --jobs "$jobs" "$work/in")
  [ "$rc" = 0 ] || fail "--jobs $jobs exited $rc"
  want=$(for s in "${songs[@]}"; do echo "$work/out$jobs/$s.wav"; done | sort)
  got=$(head -n -1 "$work/jobs$jobs.out" | sort)
  [ "$got" = "$want" ] || fail "--jobs $jobs printed:
$got"
  tail -n 1 "$work/jobs$jobs.out" | grep -Eq '^3 files written, 0 failed, [0-9.]+ s, [0-9.]+ x realtime$' ||
    fail "--jobs $jobs summary: $(tail -n 1 "$work/jobs$jobs.out")"
  for s in "${songs[@]}"; do
    [ "$(head -c 4 "$work/out$jobs/$s.wav")" = RIFF ] || fail "$s.wav is not a WAV file"
  done
done
for s in "${songs[@]}"; do
  cmp -s "$work/out1/$s.wav" "$work/out3/$s.wav" || fail "$s.wav differs between 1 and 3 jobs"
done
[ ! -e "$work/home/svsettings/svInstances.svi" ] || fail "an instance registry was made"

printf 'not a FLAC stream' >"$work/in/broken.flac"
rc=$(run broken --convert wav "$work/in")
[ "$rc" = 1 ] || fail "a broken song: exit $rc, not 1"
grep -Fxq "failed: $work/in/broken.flac (see the log)" "$work/broken.out" || fail "no failed line"
for s in "${songs[@]}"; do
  grep -Fxq "$work/home/svfileout/$s.wav" "$work/broken.out" || fail "$s not in svfileout"
  [ -s "$work/home/svfileout/$s.wav" ] || fail "no $s.wav in svfileout"
done
[ ! -e "$work/home/svfileout/broken.flac.wav" ] || fail "the broken song left a file"
tail -n 1 "$work/broken.out" | grep -q '^3 files written, 1 failed, ' || fail "broken summary"

# Ctrl-C in the middle: the files of the running songs are removed, each file left is one
# printed as written, the summary comes, and the exit status is 128 + SIGINT.
mkdir -p "$work/many"
for i in $(seq 1 40); do cp "$media/sweep60_8000_1.ogg" "$work/many/s$i.ogg"; done
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS SONIVAR_HOME="$work/home" \
  "$prog" --convert flac --to "$work/outint" --jobs 2 "$work/many" >"$work/int.out" 2>"$work/int.err" &
pid=$!
for _ in $(seq 1 600); do
  [ -s "$work/int.out" ] && break
  sleep 0.1
done
[ -s "$work/int.out" ] || fail "no file written within 60 s"
kill -INT "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" = 130 ] || fail "interrupted: exit $rc, not 130"
tail -n 1 "$work/int.out" | grep -Eq '^interrupted: [0-9]+ songs not converted$' || fail "no interrupted line"
printed=$(grep "^$work/outint/" "$work/int.out" | sort)
left=$(find "$work/outint" -type f | sort)
[ "$printed" = "$left" ] || fail "files left that were not written whole:
$left"

for args in "--convert" "--convert mp9 $work/in" "--convert wav --jobs 0 $work/in" \
            "--convert wav --to" "--convert wav"; do
  # shellcheck disable=SC2086
  rc=$(run bad --convert ${args#--convert})
  [ "$rc" = 2 ] || fail "'$args' exited $rc, not 2"
  grep -q '^usage: sonivar --convert' "$work/bad.err" || fail "'$args' printed no usage"
  [ ! -s "$work/bad.out" ] || fail "'$args' printed on stdout"
done
echo "convert_program_test passed"
