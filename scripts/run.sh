#!/usr/bin/env bash
# Builds the release form of Sonivar into build/release and starts it with the given
# songs, folders or song lists.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
Sonivar needs a graphical desktop, and none was found (neither DISPLAY nor
WAYLAND_DISPLAY is set). Start it from a terminal inside your desktop session, for
example "scripts/run.sh ~/Music", or run it on a virtual display with
"xvfb-run -a scripts/run.sh ~/Music" (nothing is shown then, but the program runs).
MSG
  exit 2
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSV_TESTS=OFF -DSV_BENCH=OFF
# The whole tree, which without tests and benchmarks is what `cmake --install` installs:
# the program, the user guide beside it and the desktop icons.
cmake --build build/release
exec build/release/sonivar "$@"
