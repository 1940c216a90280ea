#!/usr/bin/env python3
"""Runs the shell examples of the manual page and compares what they print.

Usage: check_man_examples.py MANPAGE NUBO CLOCK_LIB

An example is a displayed line starting with "$ " in bold, continued on the
next line when it ends in "\\" or "|"; the lines after it, up to the next
request or prompt, are what it prints on the terminal (standard output and
standard error together). The command runs under bash with the directory of
NUBO first on PATH, so "nubo" in it is the binary under test. Examples shown
without output must still succeed and print something.

The page shows readers how to freeze the clock with faketime. Here that
word runs a stand-in of the same form, `faketime -f DATE COMMAND...`, which
freezes the clock at DATE (read in $TZ, as faketime reads it) with
CLOCK_LIB, the build's nubo_frozen_clock: the examples check nubo's tables,
and tests/e2e/test_faketime_recipe.py checks the real faketime. Any other
use of faketime in an example fails.

Exits 0 when every example matches, 1 on any mismatch.
"""

import os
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


def run_example(command, env):
    """Runs command under bash, standard error merged into standard output."""
    return subprocess.run(["bash", "-c", FAKETIME_STAND_IN + command], env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=TIMEOUT)


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    page, nubo, clock_lib = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if os.path.basename(nubo) != "nubo" or not os.access(nubo, os.X_OK):
        print(f"FAIL: {nubo} is not an executable named nubo")
        return 1
    if not os.path.isfile(clock_lib):
        print(f"FAIL: no frozen clock library {clock_lib}")
        return 1
    with open(page, encoding="utf-8") as f:
        found = list(examples(f.read().splitlines()))

    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "NUBO_FROZEN_CLOCK")}
    env.update(PATH=os.path.dirname(nubo) + os.pathsep + os.environ.get("PATH", ""),
               NUBO_CLOCK_LIB=clock_lib)
    failures = compared = 0
    for command, shown in found:
        title = command.replace("\n", " ")
        run = run_example(command, env)
        # A terminal shows CR LF as a line end, and so does the page.
        printed = run.stdout.replace(b"\r\n", b"\n").decode("utf-8", "replace")
        if shown is None:
            ok = run.returncode == 0 and printed != ""
            detail = f"status {run.returncode}, {len(printed)} characters"
        else:
            compared += 1
            ok = printed == shown
            detail = "prints what the page shows" if ok else f"page shows {shown!r}, run printed {printed!r}"
        print(f"{'ok' if ok else 'FAIL'}: {title}: {detail}")
        failures += not ok

    # A parser that stopped finding examples would otherwise pass vacuously.
    if compared < 3:
        print(f"FAIL: only {compared} example(s) with shown output were found in {page}")
        failures += 1
    print(f"check_man_examples: {compared} example(s) compared, {failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
