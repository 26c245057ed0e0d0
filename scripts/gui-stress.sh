#!/usr/bin/env bash
# Runs the GUI tests N times side by side, each run under a virtual X display of its
# own, and reports every failing run with the names of its failing tests.
#
#   scripts/gui-stress.sh [-n RUNS] [-b BUILD_DIR] [-L LABEL] [-j JOBS] [-k]
#
#   -n RUNS       runs started at the same time (10)
#   -b BUILD_DIR  an already built tree (build/test)
#   -L LABEL      the ctest label to run (gui; "unit" stresses the unit tests the same way)
#   -j JOBS       tests each run starts at a time (1)
#   -k            keep the folder with every run's output, also when all passed
#
# Each run gets its own X server, started with -displayfd so that the server picks a
# free display number itself (xvfb-run -a races on the numbers when started side by
# side), and its own ctest folder, so that the runs share nothing but the built tree.
# Exit status: 0 when every run passed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10
build=build/test
label=gui
jobs=1
keep=0
while getopts "n:b:L:j:k" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    L) label=$OPTARG ;;
    j) jobs=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
[ -f "$build/CTestTestfile.cmake" ] || { echo "gui-stress: $build is not a built tree"; exit 2; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export SDL_AUDIODRIVER=dummy
export GDK_BACKEND=x11
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"

work=$(mktemp -d "${TMPDIR:-/tmp}/sonivar-stress.XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# start_display DIR: starts an X server, leaves its pid in servers and its display
# number in DIR/display once it accepts clients.
start_display() {
  local dir=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" \
    >"$dir/xvfb.out" 2>&1 &
  servers+=($!)
  for ((i = 0; i < 600; i++)); do
    [ -s "$dir/display" ] && return 0
    kill -0 "${servers[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "gui-stress: the X server of $dir did not start" >&2
  cat "$dir/xvfb.out" >&2
  return 1
}

# run_one DIR: one ctest run whose results land in DIR (its own Testing folder).
run_one() {
  local dir=$1
  cd "$dir"
  echo "subdirs(\"$build\")" >CTestTestfile.cmake
  local rc=0
  DISPLAY=:$(tr -d '\n' <display) SV_TEST_OUTPUT="$dir" \
    ctest --test-dir "$dir" -L "$label" -j "$jobs" --output-on-failure --timeout 600 >ctest.out 2>&1 || rc=$?
  echo $rc >rc
}

echo "gui-stress: $runs runs of 'ctest -L $label -j $jobs' on $build, side by side; output in $work"
start=$(date +%s)
pids=()
for ((r = 1; r <= runs; r++)); do
  dir=$work/run$r
  mkdir -p "$dir"
  [ "$label" != gui ] || start_display "$dir"
  [ "$label" = gui ] || echo 0 >"$dir/display"
  run_one "$dir" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
took=$(($(date +%s) - start))

failed=0
for ((r = 1; r <= runs; r++)); do
  dir=$work/run$r
  rc=$(cat "$dir/rc" 2>/dev/null || echo "?")
  [ "$rc" = 0 ] && continue
  failed=$((failed + 1))
  echo "---- run $r FAILED (ctest status $rc), $dir/ctest.out"
  # The ctest tests that failed, then the GoogleTest cases and failure lines inside them.
  sed -n '/The following tests FAILED:/,$p' "$dir/ctest.out" | grep -E '^\s+[0-9]+ - ' || true
  grep -E '^\[  FAILED  \] [A-Za-z0-9_/.]+\.[A-Za-z0-9_/]+' "$dir/ctest.out" | sort -u || true
  grep -E 'Failure$|timed out|Timeout|Value of:|Expected|Actual:' "$dir/ctest.out" | head -n 20 || true
done
echo "gui-stress: $((runs - failed)) of $runs runs passed, $failed failed ($took s)"
if [ "$failed" -eq 0 ] && [ "$keep" -eq 0 ]; then rm -rf "$work"; fi
[ "$failed" -eq 0 ]
