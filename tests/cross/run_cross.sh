#!/usr/bin/env bash
# nubo on other architectures: cross-builds it with Debian's cross compilers,
# runs its unit and end-to-end tests under qemu-user through CTest, then
# compares each build's tables, reports and exit statuses with the native
# build's, byte for byte (tests/cross/identity.py).
#
# Usage: bash tests/cross/run_cross.sh [ARCH ...]   (default: aarch64 s390x)
#
# ARCH names the target ARCH-linux-gnu, as Debian's cross compilers
# (g++-ARCH-linux-gnu) and qemu-user (qemu-ARCH) do; the list may also be
# given as one argument, "aarch64 s390x". Build trees: build-cross-native/
# and build-cross-ARCH/ at the top of the source tree, which git ignores.
#
# Exits 0 when every step passed, 77 (skipped) when a tool is missing,
# naming the Debian packages to install, and 1 when any step failed; a
# failing architecture does not stop the others.
set -euo pipefail
cd "$(dirname "$0")/../.."

SKIPPED=77
jobs=$(nproc)

arches=()
for arg in "$@"; do
  read -ra words <<<"$arg"
  arches+=("${words[@]}")
done
((${#arches[@]} > 0)) || arches=(aarch64 s390x)

# What a fresh Debian machine lacks for this: the cross compilers and
# qemu-user. (Boost.Multiprecision, where installed, adds the second oracle
# of the software extended arithmetic to the unit tests.)
missing=()
need_program() {
  command -v "$1" >/dev/null 2>&1 || [[ " ${missing[*]} " == *" $2 "* ]] || missing+=("$2")
}
need_program cmake cmake
need_program python3 python3
need_program g++ g++
for arch in "${arches[@]}"; do
  need_program "$arch-linux-gnu-gcc" "g++-${arch//_/-}-linux-gnu"
  need_program "$arch-linux-gnu-g++" "g++-${arch//_/-}-linux-gnu"
  need_program "qemu-$arch" qemu-user
done
if ((${#missing[@]} > 0)); then
  echo "skipped: the cross builds need Debian package(s) ${missing[*]}"
  exit "$SKIPPED"
fi

step() { printf '\n==== %s\n' "$*"; }
summary=()
failed=0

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

started=$SECONDS

# The native build the others are compared with: nubo and its clock library.
step "native $(uname -m): build nubo and nubo_frozen_clock"
t=$SECONDS
native=build-cross-native
native_built=0
if logged "$native/cross.log" cmake -S . -B "$native" -DNUBO_WERROR=ON -DBUILD_TESTING=OFF -DNUBO_TEST_CLOCK=ON &&
   logged "$native/cross-build.log" cmake --build "$native" -j "$jobs" --target nubo nubo_frozen_clock; then
  summary+=("native $(uname -m): built in $((SECONDS - t)) s")
  native_built=1
else
  summary+=("native $(uname -m): BUILD FAILED")
  failed=1
fi

# ctest's closing lines: "N% tests passed, F tests failed out of T" and one
# "(Skipped)" line per skipped test.
count_tests() {
  local log=$1 total failures skips
  total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  failures=$(sed -n 's/.*% tests passed, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
  skips=$(grep -c ' (Skipped)$' "$log" || true)
  if [[ -z $total || -z $failures ]]; then
    echo "no test summary"
    return
  fi
  echo "$total tests: $((total - failures - skips)) passed, $skips skipped, $failures failed"
}

targets=()
for arch in "${arches[@]}"; do
  dir=build-cross-$arch
  emulator="qemu-$arch;-L;/usr/$arch-linux-gnu"

  step "$arch: cross-configure and build"
  t=$SECONDS
  if ! logged "$dir/cross.log" cmake -S . -B "$dir" -DNUBO_WERROR=ON \
         -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$arch" \
         -DCMAKE_C_COMPILER="$arch-linux-gnu-gcc" -DCMAKE_CXX_COMPILER="$arch-linux-gnu-g++" \
         -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" ||
     ! logged "$dir/cross-build.log" cmake --build "$dir" -j "$jobs"; then
    summary+=("$arch: BUILD FAILED after $((SECONDS - t)) s")
    failed=1
    continue
  fi
  grep '^-- nubo:' "$dir/cross.log" || true
  built=$((SECONDS - t))
  targets+=(--target "$arch" "$dir/nubo" "$dir/tests/clock/libnubo_frozen_clock.so" "$emulator")

  step "$arch: unit and end-to-end tests under qemu-$arch"
  t=$SECONDS
  status=0
  ctest --test-dir "$dir" -j "$jobs" --no-tests=error --output-on-failure 2>&1 | tee "$dir/cross-test.log" || status=$?
  tests=$(count_tests "$dir/cross-test.log")
  if ((status == 0)); then
    summary+=("$arch: configured and built in $built s; $tests in $((SECONDS - t)) s")
  else
    summary+=("$arch: configured and built in $built s; TESTS FAILED: $tests in $((SECONDS - t)) s")
    failed=1
  fi
done

step "identity: every build's output against the native build's"
t=$SECONDS
if ((native_built == 0 || ${#targets[@]} == 0)); then
  summary+=("identity: NOT RUN, no native build or no cross build")
  failed=1
elif python3 tests/cross/identity.py --native "$native/nubo" "$native/tests/clock/libnubo_frozen_clock.so" \
       "${targets[@]}" | tee "$native/cross-identity.log"; then
  summary+=("$(tail -n 1 "$native/cross-identity.log")")
else
  summary+=("$(tail -n 1 "$native/cross-identity.log")")
  failed=1
fi

step "summary ($jobs cores, $((SECONDS - started)) s in all)"
printf '  %s\n' "${summary[@]}"
exit "$failed"
