#!/usr/bin/env python3
"""Runs the shell examples of the manual page and the README and compares
what they print, in the C locale and again in de_DE.UTF-8.

Usage: check_doc_examples.py MANPAGE NUBO CLOCK_LIB [README.md ...]

In the manual page an example is a displayed line starting with "$ " in
bold; in a Markdown file, a line of an indented code block starting with
"$ ". Either is continued on the next line when it ends in "\\" or "|"; the
lines after it, up to the next request, prompt or (in Markdown) the end of
the block, are what it prints on the terminal (standard output and standard
error together). The command runs under bash with the directory of NUBO
first on PATH, so "nubo" in it is the binary under test. Examples shown
without output must still succeed and print something.

Every example runs twice: in the C locale, and with LC_ALL and LANG set to
de_DE.UTF-8, where a tool that reads the numbers by the locale (awk, sort
-g) reads "220.01" as 220 unless the example sets LC_ALL=C for it, as the
documents tell readers to. Where the system has no de_DE.UTF-8 locale, the
second round is skipped, naming Debian package locales.

The documents show readers how to freeze the clock with faketime. Here that
word runs a stand-in of the same form, `faketime -f DATE COMMAND...`, which
freezes the clock at DATE (read in $TZ, as faketime reads it) with
CLOCK_LIB, the build's nubo_frozen_clock: the examples check nubo's tables,
and tests/e2e/test_faketime_recipe.py checks the real faketime. Any other
use of faketime in an example fails.

Exits 1 on any mismatch, else 77 when the second round could not run, else 0.
"""

import os
import re
import subprocess
import sys

TIMEOUT = 60  # seconds for one example

# Defined before each example's command; "$NUBO_CLOCK_LIB" is set in its
# environment. GNU date turns the date into seconds, in the TZ the example
# gives, as faketime would.
FAKETIME_STAND_IN = r"""faketime() {
  if [ "$#" -lt 3 ] || [ "$1" != -f ]; then
    echo "faketime stand-in: only 'faketime -f DATE COMMAND...' is known here" >&2
    return 2
  fi
  local reading
  reading=$(date -d "$2" +%s) || return 2
  shift 2
  NUBO_FROZEN_CLOCK=$reading LD_PRELOAD=$NUBO_CLOCK_LIB "$@"
}
"""

# Escapes that occur in the examples, and the text they stand for there.
ROFF_ESCAPES = (
    ("\\fB", ""), ("\\fI", ""), ("\\fR", ""), ("\\fP", ""),
    ("\\-", "-"), ("\\(aq", "'"), ("\\|", ""), ("\\&", ""),
    ("\\e", "\\"),
)


def unroff(line):
    for escape, text in ROFF_ESCAPES:
        line = line.replace(escape, text)
    return line


def examples(page_lines):
    """Yields (command, shown output or None) for each example."""
    i = 0
    while i < len(page_lines):
        line = page_lines[i]
        i += 1
        if not line.startswith("$ \\fB"):
            continue
        command = unroff(line[2:])
        while command.endswith(("\\", "|")) and i < len(page_lines):
            command = command + "\n" + unroff(page_lines[i])
            i += 1
        shown = []
        while i < len(page_lines) and not page_lines[i].startswith((".", "$ ")):
            shown.append(unroff(page_lines[i]))
            i += 1
        yield command, ("\n".join(shown) + "\n") if shown else None


def markdown_examples(lines):
    """Yields (command, shown output or None) for each example of a
    Markdown file: code lines, indented by four spaces or more (inside a
    list item, more), that start with "$ "."""
    i = 0
    while i < len(lines):
        prompt = re.match(r"( {4,})\$ ", lines[i])
        i += 1
        if prompt is None:
            continue
        indent = prompt.group(1)
        command = lines[i - 1][prompt.end():]
        while command.endswith(("\\", "|")) and i < len(lines):
            command = command + "\n" + lines[i][len(indent):]
            i += 1
        shown = []
        while (i < len(lines) and lines[i].startswith(indent)
               and not lines[i].startswith(indent + "$ ")):
            shown.append(lines[i][len(indent):])
            i += 1
        yield command, ("\n".join(shown) + "\n") if shown else None


# The foreign locale, its name as the system lists it, and where it comes from.
FOREIGN_LOCALE = "de_DE.UTF-8"
LOCALE_PACKAGE = "locales; enable de_DE.UTF-8 in /etc/locale.gen and run locale-gen"


def foreign_locale_works(env):
    """True when a program started in env with LC_ALL=de_DE.UTF-8 gets the
    locale's decimal comma."""
    probe = ("import locale; locale.setlocale(locale.LC_ALL, '');"
             "print(locale.localeconv()['decimal_point'])")
    env = dict(env, LC_ALL=FOREIGN_LOCALE)
    result = subprocess.run([sys.executable, "-c", probe], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    return result.returncode == 0 and result.stdout.strip() == b","


def run_example(command, env):
    """Runs command under bash, standard error merged into standard output."""
    return subprocess.run(["bash", "-c", FAKETIME_STAND_IN + command], env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=TIMEOUT)


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    page, nubo, clock_lib = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if os.path.basename(nubo) != "nubo" or not os.access(nubo, os.X_OK):
        print(f"FAIL: {nubo} is not an executable named nubo")
        return 1
    if not os.path.isfile(clock_lib):
        print(f"FAIL: no frozen clock library {clock_lib}")
        return 1
    found = []
    for document in [page] + sys.argv[4:]:
        with open(document, encoding="utf-8") as f:
            lines = f.read().splitlines()
        parse = markdown_examples if document.endswith(".md") else examples
        found.extend((os.path.basename(document), command, shown) for command, shown in parse(lines))

    env = {k: v for k, v in os.environ.items()
           if k not in ("LD_PRELOAD", "NUBO_FROZEN_CLOCK", "LANGUAGE") and not k.startswith("LC_")}
    env.update(PATH=os.path.dirname(nubo) + os.pathsep + os.environ.get("PATH", ""),
               NUBO_CLOCK_LIB=clock_lib, LC_ALL="C", LANG="C")
    locales = [("C", env)]
    foreign = dict(env, LC_ALL=FOREIGN_LOCALE, LANG=FOREIGN_LOCALE)
    foreign_skipped = not foreign_locale_works(foreign)
    if foreign_skipped:
        print(f"skipped: the examples in {FOREIGN_LOCALE}, which this system lacks (Debian package {LOCALE_PACKAGE})")
    else:
        locales.append((FOREIGN_LOCALE, foreign))

    failures = compared = 0
    for locale_name, locale_env in locales:
        for document, command, shown in found:
            title = f"{document} [{locale_name}]: " + command.replace("\n", " ")
            run = run_example(command, locale_env)
            # A terminal shows CR LF as a line end, and so do the documents.
            printed = run.stdout.replace(b"\r\n", b"\n").decode("utf-8", "replace")
            if shown is None:
                ok = run.returncode == 0 and printed != ""
                detail = f"status {run.returncode}, {len(printed)} characters"
            else:
                compared += 1
                ok = printed == shown
                detail = "prints what the document shows" if ok else f"shows {shown!r}, run printed {printed!r}"
            print(f"{'ok' if ok else 'FAIL'}: {title}: {detail}")
            failures += not ok

    # A parser that stopped finding examples would otherwise pass vacuously.
    for document in [page] + sys.argv[4:]:
        name = os.path.basename(document)
        with_output = sum(1 for d, _, shown in found if d == name and shown is not None)
        if with_output < 3:
            print(f"FAIL: only {with_output} example(s) with shown output were found in {document}")
            failures += 1
    print(f"check_doc_examples: {compared} example run(s) compared, {failures} failure(s)")
    if failures:
        return 1
    return 77 if foreign_skipped else 0


if __name__ == "__main__":
    sys.exit(main())
