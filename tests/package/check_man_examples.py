#!/usr/bin/env python3
"""Runs the shell examples of the manual page and compares what they print.

Usage: check_man_examples.py MANPAGE NUBO

An example is a displayed line starting with "$ " in bold, continued on the
next line when it ends in "\\" or "|"; the lines after it, up to the next
request or prompt, are what it prints on the terminal (standard output and
standard error together). The command runs under bash with the directory of
NUBO first on PATH, so "nubo" in it is the binary under test. Examples shown
without output must still succeed and print something.

Exits 0 when every example matches, 1 on any mismatch, and 77 (skipped)
when an example needs faketime and faketime is not installed.
"""

import os
import shutil
import subprocess
import sys

TIMEOUT = 60  # seconds for one example

# The faketime wrapper names a semaphore after its own pid and gives up when
# a stale one of that name was left in /dev/shm by a run that was killed. The
# example is tried again under a new pid, and then with the stand-in that
# loads libfaketime directly: pids are handed out in order, so the next few
# may all be blocked.
FAKETIME_STALE_SEMAPHORE = b"faketime: sem_open: File exists"
FAKETIME_TRIES = 3
FAKETIME_FALLBACK_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "faketime_fallback")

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
    def run(run_env):
        return subprocess.run(["bash", "-c", command], env=run_env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)

    for _ in range(FAKETIME_TRIES):
        result = run(env)
        if FAKETIME_STALE_SEMAPHORE not in result.stdout:
            return result
    print("note: the faketime wrapper is blocked by a stale semaphore; loading libfaketime directly")
    return run(dict(env, PATH=FAKETIME_FALLBACK_DIR + os.pathsep + env["PATH"]))


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    page, nubo = sys.argv[1], os.path.abspath(sys.argv[2])
    if os.path.basename(nubo) != "nubo" or not os.access(nubo, os.X_OK):
        print(f"FAIL: {nubo} is not an executable named nubo")
        return 1
    with open(page, encoding="utf-8") as f:
        found = list(examples(f.read().splitlines()))

    if any("faketime" in command for command, _ in found) and shutil.which("faketime") is None:
        print("skipped: the examples need faketime, which is not installed")
        return 77

    env = dict(os.environ, PATH=os.path.dirname(nubo) + os.pathsep + os.environ.get("PATH", ""))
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
