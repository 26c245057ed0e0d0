#!/usr/bin/env bash
# Builds Sonivar with AddressSanitizer and UndefinedBehaviorSanitizer into build/test
# and runs every test through ctest; the GUI tests run under a virtual X display. Then
# builds the unit tests that run threads with ThreadSanitizer into build/tsan and runs
# them there. SV_JOBS sets the number of build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${SV_JOBS:-$(nproc)}
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON
cmake --build build/test -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export GDK_BACKEND=x11
# The toolkit's own libraries keep caches alive until exit; only our leaks count.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
# Hermetic: no real sound device, and no session bus that anything could reach or start
# (libdbus autolaunches one when none is named). ctest sets these and fresh user
# folders for every test as well (tests/hermetic_env.cmake.in).
export SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS="unix:path=$PWD/build/test/no-session-bus"
export NO_AT_BRIDGE=1

# A virtual display for the GUI tests. The server picks a free display number itself
# (-displayfd), so runs started side by side never race for one.
work=$(mktemp -d "${TMPDIR:-/tmp}/sonivar-test.XXXXXX")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.out" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for ((i = 0; i < 600; i++)); do
  [ -s "$work/display" ] && break
  kill -0 $xvfb 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.out" >&2; echo "scripts/test.sh: no virtual display" >&2; exit 1; }

status=0
ctest --test-dir build/test -L unit -j "$jobs" --output-on-failure --timeout 600 || status=1
DISPLAY=:$(tr -d '\n' <"$work/display") \
  ctest --test-dir build/test -L gui --output-on-failure --timeout 600 || status=1

# ThreadSanitizer: only the unit-test programs that run threads (ctest label "threaded",
# listed in tests/CMakeLists.txt). The first report ends its test as a failure.
# tests/tsan.supp holds races inside third-party libraries only.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSV_TSAN=ON -DSV_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target sonivar_threaded_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp:${TSAN_OPTIONS:-}" \
  ctest --test-dir build/tsan -L threaded -j "$jobs" --output-on-failure --timeout 600 || status=1

echo
echo "==== Summary ===="
ctest --test-dir build/test -N | tail -1
echo "ThreadSanitizer: $(ctest --test-dir build/tsan -L threaded -N | tail -1)"
if [ $status -ne 0 ]; then
  echo "scripts/test.sh: some tests FAILED (see above)"
else
  echo "scripts/test.sh: all tests passed"
fi
exit $status
