#!/usr/bin/env bash
# Runs a command with a window manager on the display, as a desktop has one: the tests
# of what a window's frame and title bar leave of it. Starts openbox when no window
# manager runs yet and ends it afterwards; SV_WINDOW_MANAGER=1 tells the command that
# one runs.
#
#   under_window_manager.sh COMMAND...
#
# Needs a display (it runs with the GUI tests), openbox and xprop.
set -euo pipefail

fail() { echo "under_window_manager.sh: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no display"
command -v openbox >/dev/null || fail "no openbox (scripts/install-deps.sh installs it)"
command -v xprop >/dev/null || fail "no xprop (scripts/install-deps.sh installs it)"

managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

wm=""
work=$(mktemp -d "${TMPDIR:-/tmp}/sonivar-wm.XXXXXX")
cleanup() {
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if ! managed; then
  HOME=$work openbox --sm-disable >"$work/openbox.out" 2>&1 &
  wm=$!
  for ((i = 0; i < 100; i++)); do
    managed && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  managed || { cat "$work/openbox.out" >&2; fail "openbox did not start"; }
fi
SV_WINDOW_MANAGER=1 "$@"
