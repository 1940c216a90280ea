#!/usr/bin/env bash
# The whole way from a source tree to an installed Debian package: configure
# and build in a scratch directory, install into a scratch prefix, lint the
# manual page and run its examples, make the .deb with CPack and inspect it,
# and, as root, install it with dpkg, use it and remove it again.
#
# Usage: check_package.sh [SOURCE_DIR]   (default: this repository)
# Reads no standard input. Exits 0 when every check passed, 1 otherwise.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

source_dir=$(cd "${1:-$here/../..}" && pwd) || { echo "FAIL: no source directory ${1:-}"; exit 1; }
echo "source: $source_dir"

for tool in cmake cpack man lexgrog dpkg dpkg-deb objdump readelf python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done
((failures == 0)) || finish check_package

work=$(mktemp -d)
installed_package=no

# Whatever happens after dpkg -i, the package goes again, so that the
# machine is left as it was found.
cleanup() {
  if [[ $installed_package == yes ]]; then
    if dpkg -r nubo >"$work/remove.log" 2>&1 </dev/null; then
      echo "ok: dpkg -r nubo"
    else
      cat "$work/remove.log"
      echo "FAIL: dpkg -r nubo"
    fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: interrupted"; exit 130' INT TERM

# step WHAT LOG COMMAND...: a step the later ones depend on; its log is shown
# only when it fails, and then the check ends.
step() {
  local what=$1 log=$2
  shift 2
  if "$@" >"$log" 2>&1 </dev/null; then
    pass "$what"
  else
    tail -n 40 "$log"
    fail "$what"
    finish check_package
  fi
}

version=$(sed -n 's/^project(nubo VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || { fail "no version in project() of $source_dir/CMakeLists.txt"; finish check_package; }
arch=$(dpkg --print-architecture)
echo "version: $version, architecture: $arch"

jobs=$(nproc)
((jobs > 8)) && jobs=8
build=$work/build
step "configure" "$work/configure.log" \
  cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
step "build" "$work/build.log" cmake --build "$build" -j "$jobs"

# --- the manual page ---------------------------------------------------------
check "manual page lint" bash "$here/lint_man_page.sh" "$source_dir/doc/nubo.1" "$version"
python3 "$here/check_man_examples.py" "$source_dir/doc/nubo.1" "$build/nubo"
case $? in
  0) pass "manual page examples" ;;
  77) skip "manual page examples" ;;
  *) fail "manual page examples" ;;
esac

# --- installing into a prefix ------------------------------------------------
check "install into a prefix" bash "$here/check_install.sh" "$build" "$source_dir"

# --- the Debian package ------------------------------------------------------
step "cpack -G DEB" "$work/cpack.log" bash -c 'cd "$1" && cpack -G DEB' cpack "$build"
debs=$(cd "$build" && ls -- *.deb 2>/dev/null | tr '\n' ' ')
deb_name=nubo_${version}_${arch}.deb
check "cpack made exactly $deb_name (made: $debs)" test "$debs" = "$deb_name "
deb=$build/$deb_name
[[ -f $deb ]] || finish check_package

field() { dpkg-deb -f "$deb" "$1"; }
check "Package is nubo" test "$(field Package)" = nubo
check "Version is $version" test "$(field Version)" = "$version"
check "Architecture is $arch" test "$(field Architecture)" = "$arch"
check "Section is science" test "$(field Section)" = science
check "Maintainer is a name and an address ($(field Maintainer))" \
  grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)"
description=$(field Description)
check "Description has a summary and an extended part" \
  test "$(sed -n 1p <<<"$description" | wc -w)" -ge 3 -a "$(wc -l <<<"$description")" -ge 2
dpkg-deb -I "$deb" >/dev/null 2>&1
check "dpkg-deb -I reads the control archive" test $? -eq 0

# The contents, with owners and modes: two files, nothing else.
listing=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | tr '\n' ';')
check "contents are /usr/bin/nubo and its manual page (got: $listing)" test "$listing" = \
  "-rwxr-xr-x root/root ./usr/bin/nubo;-rw-r--r-- root/root ./usr/share/man/man1/nubo.1;"

unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
check "the packaged manual page is doc/nubo.1 unchanged" \
  cmp -s "$source_dir/doc/nubo.1" "$unpacked/usr/share/man/man1/nubo.1"
check "the packaged program is stripped" \
  bash -c '! readelf -S "$1" | grep -q " [.]symtab "' strip "$unpacked/usr/bin/nubo"

# Every library the program links must come from a package it depends on.
depends=$(field Depends)
echo "Depends: $depends"
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk 'NF { print $1 }')
needed=$(objdump -p "$unpacked/usr/bin/nubo" | awk '$1 == "NEEDED" { print $2 }')
check "the program links shared libraries ($(echo $needed))" test -n "$needed"
for soname in $needed; do
  path=$(ldd "$unpacked/usr/bin/nubo" | awk -v lib="$soname" '$1 == lib { print $3 }')
  owner=
  for candidate in "$path" "/usr$path" "${path#/usr}" "$(realpath -e "$path" 2>/dev/null)"; do
    [[ -n $candidate ]] || continue
    owner=$(dpkg -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p') && [[ -n $owner ]] && break
  done
  check "$soname ($path, from ${owner:-no package}) is covered by Depends" \
    grep -qxF "${owner:-?}" <<<"$depends_names"
done

smoke_test_nubo "$unpacked/usr/bin/nubo" "packaged nubo"

# --- installing the package --------------------------------------------------
if ((EUID != 0)); then
  skip "dpkg -i (not running as root)"
elif dpkg-query -W -f '${Status}' nubo 2>/dev/null | grep -q 'installed'; then
  skip "dpkg -i (a nubo package is already installed; leaving it alone)"
elif [[ -e /usr/bin/nubo || -e /usr/share/man/man1/nubo.1 ]]; then
  skip "dpkg -i (/usr/bin/nubo or its manual page exists outside any package)"
else
  installed_package=yes
  step "dpkg -i $deb_name" "$work/install.log" env DEBIAN_FRONTEND=noninteractive dpkg -i "$deb"
  check "dpkg reports nubo $version installed" \
    test "$(dpkg-query -W -f '${Status} ${Version}' nubo)" = "install ok installed $version"
  owned=$(dpkg -L nubo | sort | tr '\n' ' ')
  check "dpkg -L lists /usr/bin/nubo and its manual page" \
    grep -q '/usr/bin/nubo .*/usr/share/man/man1/nubo.1 ' <<<"$owned"
  check "nubo on PATH is /usr/bin/nubo ($(command -v nubo))" test "$(command -v nubo)" = /usr/bin/nubo
  smoke_test_nubo /usr/bin/nubo "/usr/bin/nubo"
  page=$(man -w nubo 2>&1 </dev/null)
  check "man -w nubo finds /usr/share/man/man1/nubo.1 ($page)" test "$page" = /usr/share/man/man1/nubo.1
  MANWIDTH=80 man nubo >"$work/man.txt" 2>"$work/man.err" </dev/null
  check "man nubo shows the page without a warning" \
    bash -c 'grep -q "^       nubo - write a pseudo-random cluster of objects$" "$1" && ! test -s "$2"' \
    man "$work/man.txt" "$work/man.err"

  installed_package=no
  if dpkg -r nubo >"$work/remove.log" 2>&1 </dev/null; then
    pass "dpkg -r nubo"
  else
    cat "$work/remove.log"
    fail "dpkg -r nubo"
  fi
  check "dpkg no longer lists nubo as installed" \
    bash -c '! dpkg-query -W -f "\${Status}" nubo 2>/dev/null | grep -q "ok installed"'
  check "/usr/bin/nubo and its manual page are gone" \
    test ! -e /usr/bin/nubo -a ! -e /usr/share/man/man1/nubo.1
fi

finish check_package
