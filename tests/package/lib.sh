# Shared by the package checks: how a check is reported, and a smoke test of
# a nubo binary against values fixed by hand. Sourced, never run on its own.

failures=0

pass() { printf 'ok: %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }
skip() { printf 'skipped: %s\n' "$*"; }

# check WHAT COMMAND...: reports WHAT as passed or failed by COMMAND's status.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# same_file EXPECTED ACTUAL: byte comparison that shows the difference.
same_file() {
  cmp -s "$1" "$2" && return 0
  diff <(od -c "$1") <(od -c "$2") | head -n 20
  return 1
}

# The usage text, byte for byte.
write_usage() {
  printf '%s\n' \
    'Generatore pseudo-casuale di cluster' \
    'Uso: nubo NOBJ  x0 x1  y0 y1  z0 z1  vx0 vx1  vy0 vy1  vz0 vz1  m0 m1' \
    '          NOBJ    = numero oggetti da calcolare' \
    '          x0 x1   = intervallo posizioni ammesse su X' \
    '          y0 y1   = intervallo posizioni ammesse su Y' \
    '          z0 z1   = intervallo posizioni ammesse su Z' \
    "          vx0 vx1 = intervallo velocita' ammesse su X" \
    "          vy0 vy1 = intervallo velocita' ammesse su Y" \
    "          vz0 vz1 = intervallo velocita' ammesse su Z" \
    '          m0 m1   = intervallo masse'
}

# 1310720000 s since the epoch, 20000 * 65536: a clock reading that seeds 0.
SEED0_CLOCK='2011-07-15 08:53:20'
UNIT_RANGES=(0 1 0 1 0 1 0 1 0 1 0 1 0 1)

# The first two objects drawn with seed 0 when every range is 0 to 1.
write_seed0_unit_table() {
  printf '0.00 \t 0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t 2.100000e-01 \t4\n'
  printf '0.54 \t 0.19 \t 0.70 \t 0.95 \t 0.27 \t 0.44 \t 1.100000e-01 \t4\n'
}

# The stand-in used when the faketime wrapper is blocked (see its comment).
FAKETIME_FALLBACK_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/faketime_fallback" && pwd)

# frozen_run OUT ERR CLOCK COMMAND...: runs COMMAND under faketime with the
# clock frozen at CLOCK (UTC), standard output to OUT and standard error to
# ERR, and returns its status. A wrapper blocked by a stale semaphore is
# tried again under a new pid, and then replaced by the stand-in: pids are
# handed out in order, so the next few may all be blocked.
frozen_run() {
  local out=$1 err=$2 clock=$3 try status
  shift 3
  for try in 1 2 3; do
    TZ=UTC faketime -f "$clock" "$@" >"$out" 2>"$err" </dev/null
    status=$?
    grep -q '^faketime: sem_open: File exists' "$err" || return "$status"
  done
  echo "note: the faketime wrapper is blocked by a stale semaphore; loading libfaketime directly"
  PATH=$FAKETIME_FALLBACK_DIR:$PATH TZ=UTC faketime -f "$clock" "$@" >"$out" 2>"$err" </dev/null
}

# smoke_test_nubo NUBO LABEL: the usage text, a write error and, under
# faketime, a seed-0 table. Counts its failures in $failures.
smoke_test_nubo() {
  local nubo=$1 label=$2 dir status
  dir=$(mktemp -d)
  write_usage >"$dir/usage"
  write_seed0_unit_table >"$dir/table"
  printf 'nubo: write error: No space left on device\n' >"$dir/full"
  : >"$dir/empty"

  "$nubo" >"$dir/out" 2>"$dir/err" </dev/null
  status=$?
  check "$label: no arguments exit with status 0 (got $status)" test "$status" -eq 0
  check "$label: no arguments write the usage text" same_file "$dir/usage" "$dir/out"
  check "$label: no arguments write nothing on standard error" same_file "$dir/empty" "$dir/err"

  if [[ -w /dev/full ]]; then
    "$nubo" 1 "${UNIT_RANGES[@]}" >/dev/full 2>"$dir/err" </dev/null
    status=$?
    check "$label: a full standard output gives status 1 (got $status)" test "$status" -eq 1
    check "$label: a full standard output is reported" same_file "$dir/full" "$dir/err"
  else
    skip "$label: write error (no /dev/full)"
  fi

  if command -v faketime >/dev/null 2>&1; then
    frozen_run "$dir/out" "$dir/err" "$SEED0_CLOCK" "$nubo" 2 "${UNIT_RANGES[@]}"
    status=$?
    check "$label: seed-0 run exits with status 0 (got $status)" test "$status" -eq 0
    check "$label: seed-0 run writes the seed-0 table" same_file "$dir/table" "$dir/out"
    check "$label: seed-0 run writes nothing on standard error" same_file "$dir/empty" "$dir/err"
  else
    skip "$label: seed-0 run (faketime not found)"
  fi
  rm -rf "$dir"
}

# finish WHAT: the closing line, and the exit status that goes with it.
finish() {
  if ((failures > 0)); then
    printf '%s: %d check(s) failed\n' "$1" "$failures"
    exit 1
  fi
  printf '%s: all checks passed\n' "$1"
  exit 0
}
