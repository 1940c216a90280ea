# The steps of the long check scripts (.ci/run, tests/cross/run_cross.sh,
# tests/windows/run_windows.sh), sourced by each from the top of the source
# tree: a heading per step, and a command whose output goes to a log that is
# shown only when it fails, so that a passing run stays a page long.

step() { printf '\n==== %s\n' "$*"; }

# Runs a command with its output in LOG, which is shown (its end) only when
# the command fails.
logged() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  if "$@" >"$log" 2>&1; then
    return 0
  fi
  echo "failed: $* (end of $log follows)"
  tail -n 60 "$log"
  return 1
}
