#!/usr/bin/env bash
# Installs a configured and built tree into a fresh prefix and checks that
# exactly the program and its manual page land there, in the places man and
# the shell look, and that the installed program runs.
#
# Usage: check_install.sh BUILD_DIR SOURCE_DIR
# CMAKE names the cmake to install with (default: cmake on PATH).
set -uo pipefail
. "$(dirname "$0")/lib.sh"

build=${1:?usage: check_install.sh BUILD_DIR SOURCE_DIR}
source_dir=${2:?usage: check_install.sh BUILD_DIR SOURCE_DIR}
cmake=${CMAKE:-cmake}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 </dev/null; then
  cat "$prefix.log"
  rm -f "$prefix.log"
  fail "cmake --install $build --prefix $prefix"
  finish check_install
fi
rm -f "$prefix.log"
pass "cmake --install into $prefix"

installed=$(cd "$prefix" && find . ! -type d | sort | tr '\n' ' ')
check "exactly bin/nubo and share/man/man1/nubo.1 are installed (found: $installed)" \
  test "$installed" = "./bin/nubo ./share/man/man1/nubo.1 "
check "bin/nubo is an executable file" test -f "$prefix/bin/nubo" -a -x "$prefix/bin/nubo"
check "share/man/man1/nubo.1 is doc/nubo.1 unchanged" cmp -s "$source_dir/doc/nubo.1" "$prefix/share/man/man1/nubo.1"
found=$(MANPATH="$prefix/share/man" man -w nubo 2>&1 </dev/null)
check "man finds the installed page ($found)" test "$found" = "$prefix/share/man/man1/nubo.1"

smoke_test_nubo "$prefix/bin/nubo" "installed nubo"

finish check_install
