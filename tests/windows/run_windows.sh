#!/usr/bin/env bash
# nubo on Windows: builds nubo.exe and its tests with Debian's mingw-w64,
# warnings as errors, runs the unit tests, the end-to-end suite and the DOS
# text checks under wine through CTest, then compares nubo.exe's tables,
# reports and exit statuses with a native build's (tests/windows/
# identity_windows.py): stdout as Linux text after CR LF -> LF, stderr
# exactly in its DOS form.
#
# Usage: bash tests/windows/run_windows.sh
#
# Build trees: build-windows-native/ (nubo and the frozen clock, which wine
# preloads) and build-windows/ (nubo.exe), with the wine prefix in
# build-windows/wineprefix. The script starts that prefix's wineserver and
# wine's services itself, their standard streams on /dev/null so that they
# hold none of this script's pipes, and ends them, and every process of the
# prefix, before it exits.
#
# Exits 0 when every step passed, 77 (skipped) when a tool is missing,
# naming the Debian packages to install, and 1 when a step failed.
set -euo pipefail
cd "$(dirname "$0")/../.."

SKIPPED=77
jobs=$(nproc)
toolchain=cmake/toolchains/x86_64-w64-mingw32.cmake

missing=()
need_program() {
  command -v "$1" >/dev/null 2>&1 || [[ " ${missing[*]} " == *" $2 "* ]] || missing+=("$2")
}
need_program cmake cmake
need_program python3 python3
need_program g++ g++
need_program setarch util-linux
need_program x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need_program x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix
need_program wineserver wine64
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || true)
[[ -n $wine && -x $wine ]] || [[ " ${missing[*]} " == *" wine64 "* ]] || missing+=(wine64)
[[ -f /usr/src/googletest/googletest/CMakeLists.txt ]] || missing+=(googletest)
if ((${#missing[@]} > 0)); then
  echo "skipped: the Windows build and its tests under wine need Debian package(s) ${missing[*]}"
  exit "$SKIPPED"
fi

# step and logged
. tests/lib/steps.sh
summary=()
failed=0
started=$SECONDS

native=build-windows-native
windows=build-windows
step "native $(uname -m): nubo and nubo_frozen_clock"
t=$SECONDS
if ! logged "$native/windows.log" cmake -S . -B "$native" -DNUBO_WERROR=ON -DBUILD_TESTING=OFF -DNUBO_TEST_CLOCK=ON ||
   ! logged "$native/windows-build.log" cmake --build "$native" -j "$jobs" --target nubo nubo_frozen_clock; then
  echo "windows: the native build failed"
  exit 1
fi
clock_lib=$PWD/$native/tests/clock/libnubo_frozen_clock.so
summary+=("native build: $((SECONDS - t)) s")

step "Windows x86-64: configure and build with mingw-w64, warnings as errors"
t=$SECONDS
if ! logged "$windows/windows.log" cmake -S . -B "$windows" --toolchain "$toolchain" -DNUBO_WERROR=ON \
       -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" -DNUBO_HOST_CLOCK_LIB="$clock_lib" ||
   ! logged "$windows/windows-build.log" cmake --build "$windows" -j "$jobs"; then
  echo "windows: the build failed"
  exit 1
fi
grep '^-- nubo:' "$windows/windows.log" || true
imports=$(x86_64-w64-mingw32-objdump -p "$windows/nubo.exe" | sed -n 's/^\tDLL Name: //p' | tr '\n' ' ')
echo "nubo.exe imports: $imports"
summary+=("Windows build: $((SECONDS - t)) s; nubo.exe imports $imports")
# The system's DLLs alone: the C runtime, kernel32 and API sets.
for dll in $imports; do
  case ${dll,,} in
    kernel32.dll | msvcrt.dll | api-ms-win-*.dll) ;;
    *) echo "nubo.exe imports $dll, which Windows does not provide"; failed=1 ;;
  esac
done

# wine's own state for this run, inside the build tree.
export WINEPREFIX=$PWD/$windows/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
export WINEARCH=win64
export NUBO_WINE=$wine

# The processes of this prefix: those whose environment names it, outside
# this script's own tree of processes (wine's servers leave it at once).
prefix_processes() {
  local environ pid parent
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    grep -qzxF "WINEPREFIX=$WINEPREFIX" "$environ" 2>/dev/null || continue
    parent=$pid
    while [[ -n $parent && $parent != 0 && $parent != 1 && $parent != "$$" ]]; do
      parent=$(awk '/^PPid:/ { print $2 }' "/proc/$parent/status" 2>/dev/null || true)
    done
    [[ -z $parent || $parent == "$$" ]] || echo "$pid"
  done
}

stop_wine() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  local left
  left=$(prefix_processes | tr '\n' ' ')
  if [[ -n ${left// /} ]]; then
    echo "windows: processes of $WINEPREFIX left after wineserver -k: $left; killing them"
    ps -o pid,ppid,args -p "${left// /,}" || true
    # shellcheck disable=SC2086
    kill -9 $left 2>/dev/null || true
    return 1
  fi
}
trap 'stop_wine || true' EXIT

# wine 8 fails to start about one program in a few thousand under load
# ("failed to map the shared user data": the randomised address space has
# taken the page it needs), an empty run with status 1: wine and everything
# started under it run with address randomisation off, which has never
# failed in 16000 starts.
no_aslr=(setarch "$(uname -m)" -R)

step "wine: the prefix's own wineserver and services"
t=$SECONDS
if [[ -n $(prefix_processes) ]]; then
  echo "windows: $WINEPREFIX already has processes; ending them first"
  stop_wine || true
fi
# A persistent server, so that every test's wine finds it running; wineboot
# makes the prefix (the first time) and starts the services, which outlive
# it: their standard streams are /dev/null, never a pipe of a test.
mkdir -p "$WINEPREFIX"
if ! "${no_aslr[@]}" wineserver -p </dev/null >"$windows/wineserver.log" 2>&1 ||
   ! "${no_aslr[@]}" "$wine" wineboot --init </dev/null >"$windows/wineboot.log" 2>&1; then
  echo "windows: wine could not start in $WINEPREFIX:"
  tail -n 20 "$windows/wineserver.log" "$windows/wineboot.log"
  exit 1
fi
summary+=("wine prefix and services: $((SECONDS - t)) s")

step "unit tests, end-to-end suite and DOS text checks under wine"
t=$SECONDS
status=0
"${no_aslr[@]}" ctest --test-dir "$windows" -j "$jobs" --no-tests=error --output-on-failure </dev/null 2>&1 | tee "$windows/windows-test.log" || status=$?
tests=$(sed -n 's/.*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\2 tests, \1 failed/p' \
  "$windows/windows-test.log" | tail -n 1)
skips=$(grep -c ' (Skipped)$' "$windows/windows-test.log" || true)
if ((status == 0)); then
  summary+=("tests under wine: ${tests:-no summary}, $skips skipped, in $((SECONDS - t)) s")
else
  summary+=("tests under wine: FAILED: ${tests:-no summary}, $skips skipped, in $((SECONDS - t)) s")
  failed=1
fi

step "identity: nubo.exe under wine against the native build"
t=$SECONDS
if "${no_aslr[@]}" python3 tests/windows/identity_windows.py --native "$native/nubo" "$clock_lib" --windows "$windows/nubo.exe" \
     --wine "$wine" </dev/null | tee "$windows/windows-identity.log"; then
  summary+=("$(tail -n 1 "$windows/windows-identity.log")")
else
  summary+=("$(tail -n 1 "$windows/windows-identity.log")")
  failed=1
fi

step "wine: ending the prefix's processes"
if stop_wine; then
  summary+=("wine: every process of the prefix ended")
else
  summary+=("wine: PROCESSES WERE LEFT BEHIND")
  failed=1
fi
trap - EXIT

step "summary ($jobs cores, $((SECONDS - started)) s in all)"
printf '  %s\n' "${summary[@]}"
exit "$failed"
