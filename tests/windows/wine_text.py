#!/usr/bin/env python3
"""Runs a Windows nubo.exe under wine for the end-to-end suite, which then
sees the bytes a Linux build writes.

Usage: wine_text.py NUBO.EXE [ARGUMENT ...]

The environment's NUBO_WINE names wine (default: wine64 on PATH). Standard
input is passed on; standard output and standard error are collected, and
the exit status is nubo's.

On Windows nubo writes DOS text: every newline is CR LF, and the termination
line "Abnormal program termination\\r\\n" ends the error stream in its own 30
raw bytes. The runner checks that form strictly and turns it into the Linux
one: on standard output each CR LF becomes LF; on standard error too, all but
the termination line, which is the same on both systems. A bare LF, a CR not
followed by LF (such as the CR CR LF that the C runtime's text mode would make
of the termination line) or anything after the termination line is not DOS
text: the runner says so on standard error and exits 125, which fails the
test.
"""

import os
import shutil
import subprocess
import sys

TERMINATION_LINE = b"Abnormal program termination\r\n"
NOT_DOS_TEXT = 125


def lf_form(dos, stream):
    """`dos` with each CR LF made LF; raises ValueError naming `stream` and
    the offset where `dos` holds a CR or an LF that is not part of one."""
    lf = dos.replace(b"\r\n", b"\n")
    if dos.count(b"\n") != dos.count(b"\r\n") or b"\r" in lf:
        bare_lf = next((i for i, byte in enumerate(dos) if byte == 0x0A and (i == 0 or dos[i - 1] != 0x0D)), None)
        bare_cr = next((i for i, byte in enumerate(dos)
                        if byte == 0x0D and (i + 1 >= len(dos) or dos[i + 1] != 0x0A)), None)
        where = "a bare LF at byte %d" % bare_lf if bare_lf is not None else "a bare CR at byte %d" % bare_cr
        raise ValueError("%s is not DOS text: %s" % (stream, where))
    return lf


def linux_error_stream(dos):
    """The Linux build's error stream for the Windows one, `dos`."""
    head = dos[:-len(TERMINATION_LINE)] if dos.endswith(TERMINATION_LINE) else dos
    tail = dos[len(head):]
    return lf_form(head, "standard error") + tail


def wine_program():
    named = os.environ.get("NUBO_WINE")
    if named:
        return named
    return shutil.which("wine64") or "/usr/lib/wine/wine64"


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: wine_text.py NUBO.EXE [ARGUMENT ...]")
    result = subprocess.run([wine_program()] + sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out = lf_form(result.stdout, "standard output")
        err = linux_error_stream(result.stderr)
    except ValueError as problem:
        sys.stderr.buffer.write(b"wine_text.py: %s\n" % str(problem).encode())
        sys.stderr.buffer.write(b"standard error was: %r\n" % result.stderr[:300])
        return NOT_DOS_TEXT
    sys.stdout.buffer.write(out)
    sys.stdout.buffer.flush()
    sys.stderr.buffer.write(err)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
