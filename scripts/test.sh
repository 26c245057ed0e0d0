#!/usr/bin/env bash
# Builds Sonivar with AddressSanitizer and UndefinedBehaviorSanitizer into build/test
# and runs every test through ctest; the GUI tests run under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON
cmake --build build/test

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export SDL_AUDIODRIVER=dummy
export GDK_BACKEND=x11
# The toolkit's own libraries keep caches alive until exit; only our leaks count.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"

jobs=$(nproc)
status=0
ctest --test-dir build/test -L unit -j "$jobs" --output-on-failure --timeout 600 || status=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/test -L gui --output-on-failure --timeout 600 || status=1

echo
echo "==== Summary ===="
ctest --test-dir build/test -N | tail -1
if [ $status -ne 0 ]; then
  echo "scripts/test.sh: some tests FAILED (see above)"
else
  echo "scripts/test.sh: all tests passed"
fi
exit $status
