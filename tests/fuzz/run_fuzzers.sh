#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan into build-fuzz/
# (or $NUBO_FUZZ_BUILD_DIR) and runs each for SECONDS (default 30) on a
# temporary copy of its committed corpus, which stays untouched. Prints the
# executions and exec/s of each target; exits non-zero on a build failure or
# on any finding, whose input is kept under the build directory's artifacts/.
#
#   tests/fuzz/run_fuzzers.sh [SECONDS]
set -euo pipefail

seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]   (a whole number of seconds per target, default 30)" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${NUBO_FUZZ_BUILD_DIR:-$repo/build-fuzz}
targets=(read_count read_bound format_fixed format_exponent)

# libFuzzer comes with clang's runtime; on a fresh Debian machine, as root,
# install both when a one-line fuzz target does not link.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
fuzzer_links() {
  command -v clang++ >/dev/null 2>&1 &&
    printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$probe_dir/probe" >/dev/null 2>&1
}
if ! fuzzer_links; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "run_fuzzers: clang++ with libFuzzer is missing; install clang and libclang-rt-dev" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev </dev/null
  fuzzer_links || { echo "run_fuzzers: clang++ still cannot link a fuzz target" >&2; exit 1; }
fi

# RelWithDebInfo without NDEBUG: optimised, with line numbers in reports and
# the code's asserts armed.
mkdir -p "$build"
cmake -S "$repo" -B "$build" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
  -DNUBO_WERROR=ON -DNUBO_FUZZ=ON -DNUBO_SANITIZE=ON -DBUILD_TESTING=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; echo "run_fuzzers: configuring failed" >&2; exit 1; }
cmake --build "$build" --target nubo_fuzzers -j "$(nproc)" >"$build/build.log" 2>&1 ||
  { tail -n 60 "$build/build.log" >&2; echo "run_fuzzers: building failed" >&2; exit 1; }

artifacts="$build/artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$probe_dir" "$work"' EXIT

# The formatters read eight bytes of bit pattern or a short decimal text;
# the readers take texts as long as an argument may reasonably be.
max_len_of() { case $1 in format_*) echo 64 ;; *) echo 4096 ;; esac; }

failed=()
summary=()
for target in "${targets[@]}"; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  cp -R "$here/corpus/$target/." "$corpus/"
  log="$build/fuzz-$target.log"
  echo "== $target: ${seconds}s"
  status=0
  "$build/tests/fuzz/fuzz_$target" \
    -max_total_time="$seconds" -max_len="$(max_len_of "$target")" \
    -dict="$here/numbers.dict" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" \
    "$corpus" </dev/null >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [[ -z $runs ]]; then  # a crash ends the run before the final stats
    runs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
    rate=$(sed -n 's/^#[0-9].* exec\/s: \([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  fi
  found=$(find "$artifacts" -name "$target-*" | head -n 1)
  line=$(printf '%-16s %12s executions %9s exec/s' "$target" "${runs:-?}" "${rate:-?}")
  if [[ $status -ne 0 || -n $found ]]; then
    failed+=("$target")
    line+="   FINDING (status $status)${found:+: $found}"
    grep -E 'nubo fuzz check failed|ERROR: (Address|Undefined|libFuzzer)|runtime error' "$log" | head -n 5 >&2 || true
    echo "   full log: $log" >&2
  fi
  echo "$line"
  summary+=("$line")
done

echo
echo "== summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]} > 0)); then
  echo "run_fuzzers: findings in ${failed[*]}; inputs under $artifacts" >&2
  exit 1
fi
echo "run_fuzzers: no findings"
