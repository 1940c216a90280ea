#!/usr/bin/env bash
# Installs a configured and built tree into a fresh prefix and checks that
# exactly the programs nubo and nubo-seed, their manual pages, the copyright
# and the changelog land there, in the places man, the shell and a reader
# look, and that the installed programs run.
#
# Usage: check_install.sh BUILD_DIR SOURCE_DIR CLOCK_LIB
# CLOCK_LIB is the build's nubo_frozen_clock, for the seed-0 run. CMAKE names
# the cmake to install with (default: cmake on PATH).
set -uo pipefail
. "$(dirname "$0")/lib.sh"

usage="usage: check_install.sh BUILD_DIR SOURCE_DIR CLOCK_LIB"
build=${1:?$usage}
source_dir=${2:?$usage}
clock_lib=${3:?$usage}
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

installed=$(cd "$prefix" && find . ! -type d | LC_ALL=C sort | tr '\n' ' ')
expected="./bin/nubo ./bin/nubo-seed ./share/doc/nubo/changelog.gz ./share/doc/nubo/copyright ./share/man/man1/nubo-seed.1.gz ./share/man/man1/nubo.1.gz "
check "exactly bin/nubo, bin/nubo-seed, their manual pages, copyright and changelog are installed (found: $installed)" \
  test "$installed" = "$expected"
for program in nubo nubo-seed; do
  check "bin/$program is an executable file" test -f "$prefix/bin/$program" -a -x "$prefix/bin/$program"
  check_gzipped share/man/man1/$program.1.gz "$source_dir/doc/$program.1" "$prefix/share/man/man1/$program.1.gz"
done
check_gzipped share/doc/nubo/changelog.gz "$source_dir/doc/changelog" "$prefix/share/doc/nubo/changelog.gz"
check_copyright share/doc/nubo/copyright "$prefix/share/doc/nubo/copyright" "$source_dir/LICENSE"
if need man man-db; then
  for program in nubo nubo-seed; do
    found=$(MANPATH="$prefix/share/man" man -w $program 2>&1 </dev/null)
    check "man finds the installed page of $program ($found)" test "$found" = "$prefix/share/man/man1/$program.1.gz"
  done
fi

smoke_test_nubo "$prefix/bin/nubo" "installed nubo" "$clock_lib"
smoke_test_nubo_seed "$prefix/bin/nubo-seed" "installed nubo-seed"

finish check_install
