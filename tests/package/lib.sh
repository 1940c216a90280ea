# Shared by the package checks: how a check is reported, how a missing tool
# makes a check skip, and a smoke test of a nubo binary against values fixed
# by hand. Sourced, never run on its own.

failures=0
skipped=0

pass() { printf 'ok: %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }
skip() { printf 'skipped: %s\n' "$*"; skipped=$((skipped + 1)); }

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

# gzip_header_ok FILE: FILE is gzip -9n output: deflate, no flags (so no
# file name), no time stamp, "maximum compression" in the extra flags.
gzip_header_ok() {
  test "$(od -An -tx1 -N10 "$1" | tr -d ' \n')" = 1f8b0800000000000203
}

# check_gzipped LABEL SOURCE FILE: FILE is SOURCE as gzip -9n makes it.
check_gzipped() {
  check "$1 is $2 compressed" cmp -s "$2" <(gzip -dc "$3")
  check "$1 has gzip -9n's header (no name, no time stamp, best compression)" gzip_header_ok "$3"
}

# check_copyright LABEL FILE LICENSE: FILE is a machine-readable Debian
# copyright file that names LICENSE's copyright holders and whose licence
# paragraph, taken out of its indentation, is LICENSE's permission notice.
check_copyright() {
  local label=$1 file=$2 license=$3 holders
  holders=$(sed -n 's/^Copyright (c) //p' "$license")
  check "$label: its first line names the format" \
    test "$(head -n 1 "$file")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  check "$label: it names the copyright holders ($holders)" grep -qxF "Copyright: $holders" "$file"
  check "$label: its licence is the text of LICENSE" cmp -s <(sed -n '/^Permission/,$p' "$license") \
    <(sed -n '/^License: Expat$/,$p' "$file" | tail -n +2 | sed 's/^ //; s/^[.]$//')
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
SEED0_READING=1310720000
UNIT_RANGES=(0 1 0 1 0 1 0 1 0 1 0 1 0 1)

# The first two objects drawn with seed 0 when every range is 0 to 1.
write_seed0_unit_table() {
  printf '0.00 \t 0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t 2.100000e-01 \t4\n'
  printf '0.54 \t 0.19 \t 0.70 \t 0.95 \t 0.27 \t 0.44 \t 1.100000e-01 \t4\n'
}

# frozen_run OUT ERR CLOCK_LIB READING COMMAND...: runs COMMAND with the
# calendar clock frozen at READING seconds by the build's nubo_frozen_clock
# library CLOCK_LIB, standard output to OUT and standard error to ERR, and
# returns its status.
frozen_run() {
  local out=$1 err=$2 clock_lib=$3 reading=$4
  shift 4
  NUBO_FROZEN_CLOCK=$reading LD_PRELOAD=$clock_lib "$@" >"$out" 2>"$err" </dev/null
}

# need TOOL PACKAGE: true when TOOL is on PATH; otherwise reports the check
# that needs it as skipped, naming the Debian package PACKAGE.
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  skip "$1 is not installed (Debian package $2)"
  return 1
}

# smoke_test_nubo NUBO LABEL CLOCK_LIB: the usage text, a write error and,
# under the clock frozen by CLOCK_LIB, a seed-0 table. Counts its failures
# in $failures.
smoke_test_nubo() {
  local nubo=$1 label=$2 clock_lib=$3 dir status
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

  frozen_run "$dir/out" "$dir/err" "$clock_lib" "$SEED0_READING" "$nubo" 2 "${UNIT_RANGES[@]}"
  status=$?
  check "$label: seed-0 run exits with status 0 (got $status)" test "$status" -eq 0
  check "$label: seed-0 run writes the seed-0 table" same_file "$dir/table" "$dir/out"
  check "$label: seed-0 run writes nothing on standard error" same_file "$dir/empty" "$dir/err"
  rm -rf "$dir"
}

# smoke_test_nubo_seed NUBO_SEED LABEL: the seed-0 table written without a
# frozen clock, its seed found again, and the usage text. Counts its
# failures in $failures.
smoke_test_nubo_seed() {
  local nubo_seed=$1 label=$2 dir status
  dir=$(mktemp -d)
  write_seed0_unit_table >"$dir/table"
  printf "0 $SEED0_READING TZ=UTC faketime -f '2011-07-15 08:53:20' nubo 2 %s # nubo-seed table 0 2 %s\n" \
    "${UNIT_RANGES[*]}" "${UNIT_RANGES[*]}" >"$dir/seed"
  : >"$dir/empty"

  "$nubo_seed" >"$dir/out" 2>"$dir/err" </dev/null
  status=$?
  check "$label: no arguments exit with status 0 (got $status)" test "$status" -eq 0
  check "$label: no arguments write the usage text" grep -q '^Usage: nubo-seed of FILE NOBJ ' "$dir/out"
  check "$label: no arguments write nothing on standard error" same_file "$dir/empty" "$dir/err"

  "$nubo_seed" table 0 2 "${UNIT_RANGES[@]}" >"$dir/out" 2>"$dir/err" </dev/null
  status=$?
  check "$label: table 0 exits with status 0 (got $status)" test "$status" -eq 0
  check "$label: table 0 writes the seed-0 table" same_file "$dir/table" "$dir/out"
  check "$label: table 0 writes nothing on standard error" same_file "$dir/empty" "$dir/err"

  "$nubo_seed" of - 2 "${UNIT_RANGES[@]}" <"$dir/table" >"$dir/out" 2>"$dir/err"
  status=$?
  check "$label: of finds a seed (status $status)" test "$status" -eq 0
  check "$label: of finds seed 0 alone, with its command" same_file "$dir/seed" "$dir/out"
  rm -rf "$dir"
}

# finish WHAT: the closing line, and the exit status that goes with it: 1
# after a failed check, else 77 when a check was skipped, else 0.
finish() {
  if ((failures > 0)); then
    printf '%s: %d check(s) failed\n' "$1" "$failures"
    exit 1
  fi
  if ((skipped > 0)); then
    printf '%s: skipped, %d check(s) could not run\n' "$1" "$skipped"
    exit 77
  fi
  printf '%s: all checks passed\n' "$1"
  exit 0
}
