#!/usr/bin/env bash
# The whole way from a source tree to a Debian package: configure and build
# in a scratch directory as a packager would (no tests), install into a
# scratch prefix, lint the manual page and run its examples, make the .deb
# with CPack, inspect it and run lintian on it, and, with --install and as
# root, install it with dpkg, use it and remove it again.
#
# Usage: check_package.sh [--install] [SOURCE_DIR]   (default: this repository)
# Reads no standard input. Exits 1 when a check failed, else 77 when one was
# skipped (a missing tool is named with its Debian package), else 0.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

install_package=no
if [[ ${1:-} == --install ]]; then
  install_package=yes
  shift
fi
source_dir=$(cd "${1:-$here/../..}" && pwd) || { echo "FAIL: no source directory ${1:-}"; exit 1; }
echo "source: $source_dir"

# What the package is made and inspected with; lintian, for the archive's
# view of it, is checked for at its step.
for tool in cmake:cmake cpack:cmake dpkg:dpkg dpkg-deb:dpkg objdump:binutils readelf:binutils \
  gzip:gzip python3:python3; do
  need "${tool%%:*}" "${tool#*:}"
done
((skipped == 0)) || finish check_package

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
# The frozen clock library comes along for the seed-0 runs; it is built,
# not installed.
step "configure" "$work/configure.log" \
  cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUBO_WERROR=ON -DBUILD_TESTING=OFF -DNUBO_TEST_CLOCK=ON
step "build" "$work/build.log" cmake --build "$build" -j "$jobs"
clock_lib=$build/tests/clock/libnubo_frozen_clock.so

# sub_check WHAT COMMAND...: a check made by another script of lib.sh's kind,
# whose 77 means skipped for want of a tool.
sub_check() {
  local what=$1 status
  shift
  "$@"
  status=$?
  case $status in
    0) pass "$what" ;;
    77) skip "$what" ;;
    *) fail "$what" ;;
  esac
}

# --- the manual pages --------------------------------------------------------
# Their examples, and for nubo's page the README's too, run as printed.
for program in nubo nubo-seed; do
  sub_check "manual page lint, $program.1" bash "$here/lint_man_page.sh" "$source_dir/doc/$program.1" "$version"
  readme=()
  [[ $program == nubo ]] && readme=("$source_dir/README.md")
  sub_check "the examples of $program.1${readme:+ and the README}" \
    python3 "$here/check_doc_examples.py" "$source_dir/doc/$program.1" "$build/nubo" "$clock_lib" "${readme[@]}"
done

# --- installing into a prefix ------------------------------------------------
sub_check "install into a prefix" bash "$here/check_install.sh" "$build" "$source_dir" "$clock_lib"

# --- the Debian package ------------------------------------------------------
step "cpack -G DEB" "$work/cpack.log" bash -c 'cd "$1" && cpack -G DEB' cpack "$build"
debs=$(cd "$build" && ls -- *.deb 2>/dev/null | tr '\n' ' ')
deb_name=nubo_${version}_${arch}.deb
check "cpack made exactly $deb_name (made: $debs)" test "$debs" = "$deb_name "
# cpack installs into its own folder; the uninstall target's list is only
# for installs, and check_install.sh above kept its own elsewhere.
check "cpack leaves no install list in the build tree" test ! -e "$build/nubo_install_manifest.txt"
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

# The contents, with owners and modes: six files, nothing else, in folders
# that anyone may read and only root may change.
listing=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort | tr '\n' ';')
check "contents are the programs, their manual pages, copyright and changelog (got: $listing)" \
  test "$listing" = "-rw-r--r-- root/root ./usr/share/doc/nubo/changelog.gz;-rw-r--r-- root/root ./usr/share/doc/nubo/copyright;-rw-r--r-- root/root ./usr/share/man/man1/nubo-seed.1.gz;-rw-r--r-- root/root ./usr/share/man/man1/nubo.1.gz;-rwxr-xr-x root/root ./usr/bin/nubo;-rwxr-xr-x root/root ./usr/bin/nubo-seed;"
folders=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print $1, $2, $6 }')
check "every folder is drwxr-xr-x root/root (others: ${folders:-none})" test -z "$folders"

unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
for program in nubo nubo-seed; do
  check_gzipped "the packaged manual page $program.1" "$source_dir/doc/$program.1" \
    "$unpacked/usr/share/man/man1/$program.1.gz"
done
check_gzipped "the packaged changelog" "$source_dir/doc/changelog" "$unpacked/usr/share/doc/nubo/changelog.gz"
check "the changelog's latest entry is version $version" \
  bash -c 'gzip -dc "$1" | head -n 1 | grep -q "^nubo ($2) "' changelog "$unpacked/usr/share/doc/nubo/changelog.gz" "$version"
check_copyright "the packaged copyright file" "$unpacked/usr/share/doc/nubo/copyright" "$source_dir/LICENSE"
for program in nubo nubo-seed; do
  check "the packaged $program is stripped" \
    bash -c '! readelf -S "$1" | grep -q " [.]symtab "' strip "$unpacked/usr/bin/$program"
done

# Every library the program links must come from a package it depends on.
depends=$(field Depends)
echo "Depends: $depends"
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk 'NF { print $1 }')
for program in nubo nubo-seed; do
  needed=$(objdump -p "$unpacked/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }')
  check "$program links shared libraries ($(echo $needed))" test -n "$needed"
  for soname in $needed; do
    # "libc.so.6 => /lib/.../libc.so.6 (...)", or for the dynamic loader,
    # which the C++ runtime's thread-local storage needs by name,
    # "/lib64/ld-linux-x86-64.so.2 (...)".
    path=$(ldd "$unpacked/usr/bin/$program" |
      awk -v lib="$soname" '$1 == lib { print $3; exit } $1 ~ ("/" lib "$") { print $1; exit }')
    owner=
    [[ -n $path ]] || path=/nonexistent/$soname
    for candidate in "$path" "/usr$path" "${path#/usr}" "$(realpath -e "$path" 2>/dev/null)"; do
      [[ -n $candidate ]] || continue
      owner=$(dpkg -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p') && [[ -n $owner ]] && break
    done
    check "$program: $soname ($path, from ${owner:-no package}) is covered by Depends" \
      grep -qxF "${owner:-?}" <<<"$depends_names"
  done
done

smoke_test_nubo "$unpacked/usr/bin/nubo" "packaged nubo" "$clock_lib"
smoke_test_nubo_seed "$unpacked/usr/bin/nubo-seed" "packaged nubo-seed"

# --- what the archive's checker says -----------------------------------------
# Errors and warnings fail; informational tags (I:) and the notes around them
# may stay. lintian warns about running as root, which CI does, on its
# standard error.
if need lintian lintian; then
  lintian --display-info "$deb" >"$work/lintian.log" 2>"$work/lintian.err" </dev/null
  status=$?
  sed 's/^/    /' "$work/lintian.log"
  tags=$(grep -E '^[EW]: ' "$work/lintian.log")
  check "lintian reports no error and no warning (status $status)" test -z "$tags" -a "$status" -eq 0
fi

# --- installing the package --------------------------------------------------
if [[ $install_package == no ]]; then
  echo "note: dpkg -i not tried (give --install, as root, for that)"
elif ((EUID != 0)); then
  fail "dpkg -i: --install needs root"
elif dpkg-query -W -f '${Status}' nubo 2>/dev/null | grep -q 'installed'; then
  skip "dpkg -i (a nubo package is already installed; leaving it alone)"
elif [[ -e /usr/bin/nubo || -e /usr/bin/nubo-seed || -e /usr/share/man/man1/nubo.1.gz ||
        -e /usr/share/man/man1/nubo-seed.1.gz || -e /usr/share/doc/nubo ]]; then
  skip "dpkg -i (/usr/bin/nubo, /usr/bin/nubo-seed or a manual page exists outside any package)"
else
  installed_package=yes
  step "dpkg -i $deb_name" "$work/install.log" env DEBIAN_FRONTEND=noninteractive dpkg -i "$deb"
  check "dpkg reports nubo $version installed" \
    test "$(dpkg-query -W -f '${Status} ${Version}' nubo)" = "install ok installed $version"
  owned=$(dpkg -L nubo | LC_ALL=C sort | tr '\n' ' ')
  check "dpkg -L lists the programs, their manual pages, copyright and changelog" \
    grep -q '/usr/bin/nubo /usr/bin/nubo-seed .*/usr/share/doc/nubo/changelog.gz /usr/share/doc/nubo/copyright .*/usr/share/man/man1/nubo-seed.1.gz /usr/share/man/man1/nubo.1.gz ' <<<"$owned"
  check "nubo on PATH is /usr/bin/nubo ($(command -v nubo))" test "$(command -v nubo)" = /usr/bin/nubo
  check "nubo-seed on PATH is /usr/bin/nubo-seed ($(command -v nubo-seed))" \
    test "$(command -v nubo-seed)" = /usr/bin/nubo-seed
  smoke_test_nubo /usr/bin/nubo "/usr/bin/nubo" "$clock_lib"
  smoke_test_nubo_seed /usr/bin/nubo-seed "/usr/bin/nubo-seed"
  if need man man-db; then
    page=$(man -w nubo 2>&1 </dev/null)
    check "man -w nubo finds /usr/share/man/man1/nubo.1.gz ($page)" test "$page" = /usr/share/man/man1/nubo.1.gz
    MANWIDTH=80 man nubo >"$work/man.txt" 2>"$work/man.err" </dev/null
    check "man nubo shows the page without a warning" \
      bash -c 'grep -q "^       nubo - write a pseudo-random cluster of objects$" "$1" && ! test -s "$2"' \
      man "$work/man.txt" "$work/man.err"
    page=$(man -w nubo-seed 2>&1 </dev/null)
    check "man -w nubo-seed finds /usr/share/man/man1/nubo-seed.1.gz ($page)" \
      test "$page" = /usr/share/man/man1/nubo-seed.1.gz
  fi

  installed_package=no
  if dpkg -r nubo >"$work/remove.log" 2>&1 </dev/null; then
    pass "dpkg -r nubo"
  else
    cat "$work/remove.log"
    fail "dpkg -r nubo"
  fi
  check "dpkg no longer lists nubo as installed" \
    bash -c '! dpkg-query -W -f "\${Status}" nubo 2>/dev/null | grep -q "ok installed"'
  check "/usr/bin/nubo, /usr/bin/nubo-seed, their manual pages and /usr/share/doc/nubo are gone" \
    test ! -e /usr/bin/nubo -a ! -e /usr/bin/nubo-seed -a ! -e /usr/share/man/man1/nubo.1.gz \
      -a ! -e /usr/share/man/man1/nubo-seed.1.gz -a ! -e /usr/share/doc/nubo
fi

finish check_package
