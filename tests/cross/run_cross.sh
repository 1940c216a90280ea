#!/usr/bin/env bash
# nubo on every Linux target of tests/cross/targets.tsv: builds each with the
# README's cross command (CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR and the
# target's two compilers) and warnings as errors, checks that configure chose
# the extended arithmetic and the libm the table states, runs the unit and
# end-to-end suites through CTest under the target's runner (qemu-user, or
# the target's own dynamic loader for i386), and compares each build's
# tables, reports and exit statuses with the x86-64 build's, byte for byte
# (tests/cross/identity.py).
#
# Usage: bash tests/cross/run_cross.sh [ARCH ...]   every target by default
#        bash tests/cross/run_cross.sh --readme      the README's Platforms table
#
# ARCH is a Debian architecture name of the table (amd64, i386, arm64,
# armhf, ...); the list may also be given as one argument, "arm64 s390x".
# amd64 is the reference and is always built; its suite runs only when it is
# asked for. Build trees: build-cross-ARCH/ at the top of the source tree,
# which git ignores; each holds the logs of its steps (cross-*.log).
#
# Targets run side by side, NUBO_CROSS_PARALLEL at a time (default: one per
# 4 processors, at least 2), each building and testing with its share of the
# processors (NUBO_CROSS_JOBS, default: the processors divided among them).
#
# Exits 0 when every step passed, 77 (skipped) when a tool is missing,
# naming the Debian packages to install, and 1 when any step failed; a
# failing target does not stop the others.
set -euo pipefail
cd "$(dirname "$0")/../.."

SKIPPED=77
TABLE=tests/cross/targets.tsv
REFERENCE=amd64

declare -A triplet processor bits runner extended libm notes
known=()
while IFS=$'\t' read -r arch t p b r e l n; do
  [[ -z $arch || $arch == \#* ]] && continue
  triplet[$arch]=$t processor[$arch]=$p bits[$arch]=$b runner[$arch]=$r extended[$arch]=$e libm[$arch]=$l
  notes[$arch]=$n
  known+=("$arch")
done <"$TABLE"

# The README's Platforms table: what runs each target and what is checked
# there, row for row from the table. tests/cross/check_platforms_table.py
# compares the README with this output.
readme_table() {
  local arch how tested extended_text
  echo "| Debian arch | triplet | tested in CI | how its programs run | extended arithmetic | libm | notes |"
  echo "|---|---|---|---|---|---|---|"
  for arch in "${known[@]}"; do
    tested="built with \`-Werror\`; unit and end-to-end suites"
    case ${runner[$arch]} in
      native)
        how="natively"
        tested="$tested (and, in the native build, the whole suite twice, sanitizers, fuzzers, package)" ;;
      qemu-*)
        how="under \`${runner[$arch]%%;*}\` (qemu-user)"
        tested="$tested; tables identical to amd64's" ;;
      *)
        how="natively, through its own loader \`${runner[$arch]%%;*}\`"
        tested="$tested; tables identical to amd64's" ;;
    esac
    [[ ${bits[$arch]} == 32 ]] && tested="$tested; 64-bit clock calls only (readelf)"
    if [[ ${extended[$arch]} == x87 ]]; then extended_text="x87 \`long double\`"; else extended_text=software; fi
    echo "| $arch | \`${triplet[$arch]}\` | $tested | $how | $extended_text | ${libm[$arch]} | ${notes[$arch]} |"
  done
}

if [[ ${1:-} == --readme ]]; then
  readme_table
  exit 0
fi

arches=()
for arg in "$@"; do
  read -ra words <<<"$arg"
  arches+=("${words[@]}")
done
((${#arches[@]} > 0)) || arches=("${known[@]}")
for arch in "${arches[@]}"; do
  [[ -n ${triplet[$arch]:-} ]] || { echo "run_cross.sh: no target $arch in $TABLE (known: ${known[*]})" >&2; exit 2; }
done

# What a fresh Debian machine lacks for this: the cross compilers, qemu-user,
# the GoogleTest sources every cross build compiles and readelf.
# (Boost.Multiprecision, where installed, adds the second oracle of the
# software extended arithmetic to the unit tests.)
missing=()
need() {
  [[ " ${missing[*]} " == *" $1 "* ]] || missing+=("$1")
}
command -v cmake >/dev/null 2>&1 || need cmake
command -v python3 >/dev/null 2>&1 || need python3
command -v readelf >/dev/null 2>&1 || need binutils
[[ -f /usr/src/googletest/googletest/CMakeLists.txt ]] || need googletest
for arch in $REFERENCE "${arches[@]}"; do
  t=${triplet[$arch]}
  package="g++-${t//_/-}"
  [[ ${runner[$arch]} == native ]] && package=g++  # the build machine's own compiler
  command -v "$t-gcc" >/dev/null 2>&1 && command -v "$t-g++" >/dev/null 2>&1 || need "$package"
  case ${runner[$arch]} in
    native) ;;
    qemu-*) command -v "${runner[$arch]%%;*}" >/dev/null 2>&1 || need qemu-user ;;
    *) [[ -x ${runner[$arch]%%;*} ]] || need "$package" ;;
  esac
done
if ((${#missing[@]} > 0)); then
  echo "skipped: the cross builds need Debian package(s) ${missing[*]}"
  exit "$SKIPPED"
fi

processors=$(nproc)
# Two at a time even on 2 processors: a target's serial steps (configure,
# links, a suite's slowest test under qemu) leave the other processor idle,
# and two side by side took 11 minutes there where one by one took 15
# (before nubo-seed's suite joined them).
parallel=${NUBO_CROSS_PARALLEL:-$(( (processors + 3) / 4 ))}
((parallel >= 2)) || parallel=2
jobs=${NUBO_CROSS_JOBS:-$(( (processors + parallel - 1) / parallel ))}
started=$SECONDS

# step and logged
. tests/lib/steps.sh

# configure_and_build ARCH JOBS: the README's cross command with warnings as
# errors, then a check that configure said what the table states.
configure_and_build() {
  local arch=$1 build_jobs=$2 dir=build-cross-$1 emulator=()
  [[ ${runner[$arch]} == native ]] || emulator=("-DCMAKE_CROSSCOMPILING_EMULATOR=${runner[$arch]}")
  logged "$dir/cross-configure.log" cmake -S . -B "$dir" -DNUBO_WERROR=ON \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="${processor[$arch]}" \
    -DCMAKE_C_COMPILER="${triplet[$arch]}-gcc" -DCMAKE_CXX_COMPILER="${triplet[$arch]}-g++" \
    "${emulator[@]}" || return 1
  local said
  said=$(grep '^-- nubo: ' "$dir/cross-configure.log" || true)
  printf '%s\n' "$said" | sed "s/^/$arch: /"
  local want_extended="extended arithmetic in software" want_libm="libm stays shared"
  [[ ${extended[$arch]} == x87 ]] && want_extended="extended arithmetic from the x87 long double"
  [[ ${libm[$arch]} == static ]] && want_libm="libm's floating-point environment calls linked statically"
  if [[ $said != *"$want_extended"* || $said != *"$want_libm"* ]]; then
    echo "$arch: configure does not say what $TABLE states (extended ${extended[$arch]}, libm ${libm[$arch]})"
    return 1
  fi
  logged "$dir/cross-build.log" cmake --build "$dir" -j "$build_jobs"
}

# ctest's per-test lines "N/M Test #K: NAME ....   Passed  T sec": passed
# and total, for the end-to-end tests (e2e.*) or the others.
count_tests() {
  local log=$1 kind=$2
  awk -v kind="$kind" '
    / Test +#[0-9]+: / {
      name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
      if ((kind == "e2e") != (name ~ /^e2e\./)) next
      total++
      if ($0 ~ /Skipped/) skipped++
      else if ($0 ~ /\*\*\*|Failed|Timeout|Not Run/) failed++
    }
    END {
      if (total == 0) { print "none"; exit }
      printf "%d/%d passed", total - failed - skipped, total
      if (skipped) printf ", %d skipped", skipped
    }' "$log"
}

# run_target ARCH: everything for one target, its summary line written to
# build-cross-ARCH/cross-summary.txt and its status to cross-status.
run_target() {
  local arch=$1 dir=build-cross-$1 t=$SECONDS built tests_status=0 identity=skipped status=0
  local summary=$dir/cross-summary.txt
  mkdir -p "$dir"
  rm -f "$summary" "$dir/cross-status"
  if [[ $arch == "$REFERENCE" && -f $dir/cross-built ]]; then
    built="built"
  elif configure_and_build "$arch" "$jobs"; then
    built="built in $((SECONDS - t)) s"
  else
    printf '%s\tBUILD FAILED\t-\t-\t-\t-\t%d s\n' "$arch" $((SECONDS - t)) >"$summary"
    echo 1 >"$dir/cross-status"
    return 0
  fi
  ctest --test-dir "$dir" -j "$jobs" --no-tests=error --output-on-failure </dev/null >"$dir/cross-test.log" 2>&1 || tests_status=$?
  ((tests_status == 0)) || { echo "$arch: TESTS FAILED (end of $dir/cross-test.log follows)"; tail -n 80 "$dir/cross-test.log"; status=1; }
  local unit e2e clock="64-bit time_t"
  unit=$(count_tests "$dir/cross-test.log" unit)
  e2e=$(count_tests "$dir/cross-test.log" e2e)
  # A 32-bit target must have run its proof that nubo reads the clock
  # through the 64-bit entry points.
  if [[ ${bits[$arch]} == 32 ]]; then
    if grep -Eq 'Test +#[0-9]+: clock\.time64_entry_points \.+ +Passed' "$dir/cross-test.log"; then
      clock="__time64 only"
    else
      echo "$arch: the 64-bit clock check clock.time64_entry_points did not pass"
      clock="FAILED"
      status=1
    fi
  fi
  if [[ $arch != "$REFERENCE" ]]; then
    local ref=build-cross-$REFERENCE
    if python3 tests/cross/identity.py \
         --native "$ref/nubo" "$ref/tests/clock/libnubo_frozen_clock.so" \
         --target "$arch" "$dir/nubo" "$dir/tests/clock/libnubo_frozen_clock.so" "${runner[$arch]}" \
         </dev/null >"$dir/cross-identity.log" 2>&1; then
      identity=$(tail -n 1 "$dir/cross-identity.log" | sed -n 's/^identity: all \([0-9]*\) .*/\1 sets x seeds identical/p')
    else
      echo "$arch: IDENTITY FAILED (its failures follow)"
      grep -A 6 '^FAIL' "$dir/cross-identity.log" | head -n 60
      tail -n 1 "$dir/cross-identity.log"
      identity="FAILED"
      status=1
    fi
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%d s\n' "$arch" "$built" "$unit" "$e2e" "$clock" "$identity" \
    $((SECONDS - t)) >"$summary"
  echo "$status" >"$dir/cross-status"
}

# The reference first, on every processor: the identity step of every other
# target compares with it.
step "$REFERENCE (reference): configure and build with ${triplet[$REFERENCE]}"
t=$SECONDS
rm -f "build-cross-$REFERENCE/cross-built"
if configure_and_build "$REFERENCE" "$processors"; then
  touch "build-cross-$REFERENCE/cross-built"
  echo "$REFERENCE: built in $((SECONDS - t)) s"
else
  echo "$REFERENCE: BUILD FAILED: no reference to compare with"
  exit 1
fi

step "targets: ${arches[*]}; $parallel at a time, -j $jobs each, on $processors processors"
running=0
for arch in "${arches[@]}"; do
  while ((running >= parallel)); do
    wait -n || true
    running=$((running - 1))
  done
  echo "$arch: started after $((SECONDS - started)) s"
  run_target "$arch" &
  running=$((running + 1))
done
wait

step "summary ($processors processors, $parallel targets at a time, $((SECONDS - started)) s in all)"
failed=0
row() { printf '%-9s %-16s %-24s %-11s %-14s %-28s %s\n' "$@"; }
row target "build (-Werror)" "unit tests" "e2e tests" "clock" "identity with $REFERENCE" time
for arch in "${arches[@]}"; do
  dir=build-cross-$arch
  if [[ -f $dir/cross-summary.txt ]]; then
    IFS=$'\t' read -ra fields <"$dir/cross-summary.txt"
    row "${fields[@]}"
  else
    row "$arch" "NOT RUN"
  fi
  [[ $(cat "$dir/cross-status" 2>/dev/null || echo 1) == 0 ]] || failed=1
done
exit "$failed"
