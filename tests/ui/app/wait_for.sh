# Sourced by the test scripts that drive the real program. The script defines fail.
#
# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# after SECONDS, fail "timed out waiting for DESCRIPTION".
wait_for() {
  local limit=$(( $1 * 10 )) what=$2
  shift 2
  for ((i = 0; i < limit; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}
