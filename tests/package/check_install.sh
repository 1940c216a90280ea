#!/usr/bin/env bash
# Installs a configured and built tree into a fresh prefix and checks that
# exactly the programs nubo and nubo-seed, their manual pages, the copyright
# and the changelog land there, in the places man, the shell and a reader
# look, and that the installed programs run; then that the uninstall removes
# exactly what the install added, leaving what was there before.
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A prefix where another program is installed already, with a folder of its
# own that is empty; the uninstall must leave all of it as it was.
prefix=$work/prefix
mkdir -p "$prefix/bin" "$prefix/share/man/man1" "$prefix/share/empty"
printf 'another program\n' >"$prefix/bin/other"
printf '.TH OTHER 1\n' >"$prefix/share/man/man1/other.1"
# Every entry with its type and, for a file, its contents' checksum.
snapshot() {
  (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort &&
    find . -type f -exec md5sum {} + | LC_ALL=C sort -k 2)
}
before=$(snapshot "$prefix")
# The install list goes beside the prefix, not into the build tree, whose
# own list belongs to whoever installs from it. `cmake --install` runs this
# same script.
manifest=$work/nubo_install_manifest.txt

if ! "$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" -DNUBO_INSTALL_MANIFEST="$manifest" \
  -P "$build/cmake_install.cmake" >"$work/install.log" 2>&1 </dev/null; then
  cat "$work/install.log"
  fail "install into $prefix"
  finish check_install
fi
pass "install into $prefix"

installed=$(cd "$prefix" && find . ! -type d | LC_ALL=C sort | tr '\n' ' ')
expected="./bin/nubo ./bin/nubo-seed ./bin/other ./share/doc/nubo/changelog.gz ./share/doc/nubo/copyright ./share/man/man1/nubo-seed.1.gz ./share/man/man1/nubo.1.gz ./share/man/man1/other.1 "
check "exactly bin/nubo, bin/nubo-seed, their manual pages, copyright and changelog are installed beside what was there (found: $installed)" \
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

# --- uninstalling ------------------------------------------------------------
listed=$(sed -n 's|^file ||p' "$manifest" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
expected_listed="$prefix/bin/nubo $prefix/bin/nubo-seed $prefix/share/doc/nubo/changelog.gz $prefix/share/doc/nubo/copyright $prefix/share/man/man1/nubo-seed.1.gz $prefix/share/man/man1/nubo.1.gz "
check "the install list names the six files installed (listed: $listed)" test "$listed" = "$expected_listed"
folders=$(sed -n 's|^folder ||p' "$manifest" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
check "the install list names the folders it created, share/doc and share/doc/nubo (listed: $folders)" \
  test "$folders" = "$prefix/share/doc $prefix/share/doc/nubo "
# A second install elsewhere, into a prefix that does not exist yet: the
# list keeps both, and the uninstall removes both, the new prefix included.
second=$work/second/prefix
"$cmake" -DCMAKE_INSTALL_PREFIX="$second" -DNUBO_INSTALL_MANIFEST="$manifest" \
  -P "$build/cmake_install.cmake" >"$work/install2.log" 2>&1 </dev/null
check "a second install into a new prefix" test -x "$second/bin/nubo"
# A staged install, as packaging makes, is not an install of its own.
cp "$manifest" "$work/manifest.copy"
DESTDIR=$work/stage "$cmake" -DCMAKE_INSTALL_PREFIX=/usr -DNUBO_INSTALL_MANIFEST="$manifest" \
  -P "$build/cmake_install.cmake" >"$work/stage.log" 2>&1 </dev/null
check "a DESTDIR install stages the program" test -x "$work/stage/usr/bin/nubo"
check "a DESTDIR install leaves the install list as it was" cmp -s "$manifest" "$work/manifest.copy"

# The uninstall target runs this script on the build tree's list. The help
# target names it as make lists it ("... uninstall") or as Ninja does
# ("uninstall: phony").
check "the build tree has an uninstall target" \
  bash -c '"$1" --build "$2" --target help | grep -E -x "[.][.][.] uninstall|uninstall: phony" >/dev/null' \
  help "$cmake" "$build"
"$cmake" -DNUBO_INSTALL_MANIFEST="$manifest" -P "$source_dir/cmake/NuboUninstall.cmake" \
  >"$work/uninstall.log" 2>&1 </dev/null
status=$?
check "uninstall exits with status 0 (got $status)" test "$status" -eq 0
after=$(snapshot "$prefix")
check "uninstall leaves the prefix as it was before the install" test "$after" = "$before"
[[ $after == "$before" ]] || diff <(echo "$before") <(echo "$after")
check "uninstall removes the second prefix, which the install created" test ! -e "$work/second"
check "uninstall removes its install list" test ! -e "$manifest"
"$cmake" -DNUBO_INSTALL_MANIFEST="$manifest" -P "$source_dir/cmake/NuboUninstall.cmake" \
  >"$work/again.log" 2>&1 </dev/null
status=$?
check "a second uninstall fails, saying there is nothing to uninstall (status $status)" \
  bash -c '(($1 != 0)) && grep -q "Nothing to uninstall" "$2"' again "$status" "$work/again.log"

finish check_install
