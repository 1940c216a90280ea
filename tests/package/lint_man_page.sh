#!/usr/bin/env bash
# Lints the manual page as man-db renders it: no groff warning, a NAME line
# that whatis and apropos can index, every section a reader looks for, and
# the version in its title line.
#
# Usage: lint_man_page.sh MANPAGE [VERSION]
set -uo pipefail
. "$(dirname "$0")/lib.sh"

page=${1:?usage: lint_man_page.sh MANPAGE [VERSION]}
version=${2:-}
[[ -r $page ]] || { fail "cannot read $page"; finish lint_man_page; }
need man man-db && need lexgrog man-db || finish lint_man_page

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The C locale renders to ASCII and C.UTF-8 to UTF-8: a glyph missing from
# either shows up as a warning there only.
for locale in C C.UTF-8; do
  LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" >"$work/rendered" 2>"$work/warnings" </dev/null
  status=$?
  check "man --warnings -l exits with status 0 in $locale (got $status)" test "$status" -eq 0
  if [[ -s $work/warnings ]]; then
    fail "man --warnings -l warns in $locale:"
    cat "$work/warnings"
  else
    pass "man --warnings -l prints no warning in $locale"
  fi
  width=$(LC_ALL=$locale wc -L <"$work/rendered")
  check "no rendered line is wider than 80 columns in $locale (widest: $width)" test "$width" -le 80
done

for section in NAME SYNOPSIS DESCRIPTION ARGUMENTS 'EXIT STATUS' EXAMPLES NOTES 'SEE ALSO'; do
  check "section $section is there" grep -qx "$section" "$work/rendered"
done

whatis_line=$(lexgrog "$page" 2>&1)
check "the NAME line can be indexed ($whatis_line)" \
  grep -q ': "nubo - write a pseudo-random cluster of objects"$' <<<"$whatis_line"

if [[ -n $version ]]; then
  check "the title line names version $version" grep -q "^\.TH NUBO 1 [0-9-]* \"nubo $version\" " "$page"
fi

finish lint_man_page
