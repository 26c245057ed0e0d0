# shellcheck shell=bash
# Sourced by the test scripts that start processes of their own, with the run's name:
#
#   . run_setup.sh NAME
#
# work: a new folder for the run (sonivar-NAME.XXXXXX in $TMPDIR or /tmp); pids: the
# processes the script adds as it starts them. At the exit every one of them is killed,
# the last started first (a display after what runs on it), and the folder removed.
work=$(mktemp -d "${TMPDIR:-/tmp}/sonivar-$1.XXXXXX")
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    { kill -9 "${pids[i]}" && wait "${pids[i]}"; } 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
