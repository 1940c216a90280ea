#!/usr/bin/env bash
# Lints a manual page as man-db renders it: no groff warning, a NAME line
# that whatis and apropos can index, the sections of a manual page in their
# usual order, for nubo.1 each report the program can make word for word,
# and the version in its title line; then as groff itself (-ww) and mandoc's
# linter see it. The page is nubo.1 or nubo-seed.1, told apart by its file
# name.
#
# Usage: lint_man_page.sh MANPAGE [VERSION]
set -uo pipefail
. "$(dirname "$0")/lib.sh"

page=${1:?usage: lint_man_page.sh MANPAGE [VERSION]}
version=${2:-}
[[ -r $page ]] || { fail "cannot read $page"; finish lint_man_page; }
need man man-db && need lexgrog man-db || finish lint_man_page

program=$(basename "$page" .1)
case $program in
  nubo)
    sections=(NAME SYNOPSIS DESCRIPTION OPERANDS 'EXIT STATUS' DIAGNOSTICS ENVIRONMENT FILES EXAMPLES CAVEATS
      'SEE ALSO')
    summary="nubo - write a pseudo-random cluster of objects" ;;
  nubo-seed)
    sections=(NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' DIAGNOSTICS EXAMPLES 'SEE ALSO')
    summary="nubo-seed - find, write and choose the seeds of nubo tables; check arguments" ;;
  *)
    fail "no sections known for $page"
    finish lint_man_page ;;
esac
title=$(tr 'a-z' 'A-Z' <<<"$program")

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

found=$(grep -E '^[A-Z][A-Z ]+$' "$work/rendered" | tr '\n' ',')
expected=$(printf '%s,' "${sections[@]}")
check "the sections are $expected in that order (found: $found)" test "$found" = "$expected"

# The reports as nubo writes them; REASON stands for the system's text.
if [[ $program == nubo ]]; then
  diagnostics=$(sed -n '/^DIAGNOSTICS$/,/^ENVIRONMENT$/p' "$work/rendered")
  for report in 'nubo: write error: REASON' 'Floating point error: Overflow.' 'Floating point error: Domain.' \
    'Abnormal program termination'; do
    check "DIAGNOSTICS has \"$report\" on a line of its own" grep -qx " *$report" <<<"$diagnostics"
  done
fi

whatis_line=$(lexgrog "$page" 2>&1)
check "the NAME line can be indexed ($whatis_line)" \
  grep -qF ": \"$summary\"" <<<"$whatis_line"

if [[ -n $version ]]; then
  check "the title line names version $version" grep -q "^\.TH $title 1 [0-9-]* \"nubo $version\" " "$page"
fi

# groff's own warnings, all of them, and mandoc's stricter reading.
if need groff groff-base; then
  groff -man -ww -z "$page" >"$work/groff" 2>&1 </dev/null
  status=$?
  check "groff -man -ww -z is silent and exits with status 0 (status $status)" \
    test "$status" -eq 0 -a ! -s "$work/groff"
  sed 's/^/    /' "$work/groff"
fi
if need mandoc mandoc; then
  mandoc -T lint "$page" >"$work/mandoc" 2>&1 </dev/null
  status=$?
  check "mandoc -T lint is silent and exits with status 0 (status $status)" \
    test "$status" -eq 0 -a ! -s "$work/mandoc"
  sed 's/^/    /' "$work/mandoc"
fi

finish lint_man_page
