#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a while.
#
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#
# TARGET is a target of tests/fuzz without its "fuzz_" prefix (ogg, flac, mp3, wav_aif,
# adts_scan, mp4_reader, mp3_scan, settings_file, song_list, playlist, key_bindings,
# cd_text, replay_gain) or with it. Configures
# build/fuzz with clang and -DSV_FUZZ=ON, builds the target and runs it for SECONDS with its
# working corpus build/fuzz/corpus/TARGET, started from the target's seeds; inputs that
# make it fail are written to build/fuzz/findings/TARGET. Exits with libFuzzer's status.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
case $target in fuzz_*) ;; *) target=fuzz_$target ;; esac

build=build/fuzz
if [ ! -f $build/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSV_FUZZ=ON -DSV_BENCH=OFF >/dev/null
fi
cmake --build $build --target "$target" -j "${SV_FUZZ_JOBS:-6}" -- -l 20

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
# The seeds are read from the folders (or "folder/*.ext" patterns) the build lists.
seeds=()
while IFS= read -r line; do
  [ -n "$line" ] || continue
  folder=${line%/\**}
  [ -d "$folder" ] && seeds+=("$folder")
done <"$build/tests/fuzz/$target.seeds"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export SDL_AUDIODRIVER=dummy
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
exec "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
  -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 "$@" "$corpus" "${seeds[@]}"
