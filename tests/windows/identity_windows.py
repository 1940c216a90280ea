#!/usr/bin/env python3
"""The same table on Windows: nubo.exe, run under wine, against the Linux
build, on the cross-architecture check's argument sets and seeds.

Usage: identity_windows.py --native NUBO CLOCK_LIB --windows NUBO.EXE [--wine WINE]

CLOCK_LIB is this machine's nubo_frozen_clock, preloaded into the native
nubo and into wine alike. Each run's standard output, turned from DOS text
into Linux text (each CR LF an LF; a bare LF or CR is a difference), must be
the native one; standard error must be the native one in its DOS form, every
line ended in CR LF but the termination line, whose 30 raw bytes are the
same; and the exit status must be the same.

Exits 0 when every run agrees, 1 when one differs, 2 on bad arguments.
"""

import argparse
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "cross"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "harness"))
import argument_sets  # noqa: E402
from identity import Build, all_sets, differences  # noqa: E402
from nubo_runs import make_args, occupy_standard_streams  # noqa: E402
from wine_text import lf_form, wine_program  # noqa: E402


def dos_error_stream(linux):
    """The Windows build's error stream for the Linux one: each LF that is
    not already part of the termination line's CR LF becomes CR LF."""
    return re.sub(rb"(?<!\r)\n", b"\r\n", linux)


def windows_result(build, args, seed, stdout_path, processors):
    """(stdout in Linux text, stderr as written, status) of the Windows
    build; a stdout that is not DOS text is shown as such."""
    out, err, status = build.run(args, seed, stdout_path, processors)
    try:
        out = lf_form(out, "stdout")
    except ValueError as problem:
        out = b"NOT DOS TEXT: " + str(problem).encode() + b"\n" + out
    return out, err, status


def main():
    occupy_standard_streams()
    parser = argparse.ArgumentParser(description="Compare nubo.exe under wine with the native build.")
    parser.add_argument("--native", nargs=2, metavar=("NUBO", "CLOCK_LIB"), required=True)
    parser.add_argument("--windows", metavar="NUBO.EXE", required=True)
    parser.add_argument("--wine", default=wine_program())
    options = parser.parse_args()
    for path in (options.native[0], options.windows, options.native[1]):
        if not os.path.isfile(path):
            parser.error("no such file: %s" % path)
    native = Build("native", *options.native)
    windows = Build("windows", options.windows, options.native[1], [options.wine])
    started = time.perf_counter()

    # Without the frozen clock runs made in the same second would agree at
    # whatever seed the real clock gave.
    unfrozen = 0
    seed0 = windows_result(windows, make_args(3, argument_sets.WORKLOAD_RANGES), 0, None, None)
    if seed0 == (argument_sets.SEED0_WORKLOAD_3, b"", 0):
        print("PASS  frozen clock: windows writes the worked example at seed 0")
    else:
        unfrozen = 1
        print("FAIL  frozen clock: windows does not write the worked example at seed 0: %r" % (seed0,))

    cases, failed = 0, 0
    for name, args, seeds, stdout_path, processors in all_sets():
        for seed in seeds:
            cases += 1
            out, err, status = native.run(args, seed, stdout_path, processors)
            expected = (out, dos_error_stream(err), status)
            found = differences(expected, windows_result(windows, args, seed, stdout_path, processors),
                                "windows")
            label = "%-30s seed %5d" % (name, seed)
            if found:
                failed += 1
                print("FAIL  %s\n%s" % (label, "\n".join("    " + line for line in found)))
            else:
                print("PASS  %s  %9d bytes  status %d  stderr %3d bytes" % (label, len(out), status, len(err)))
            sys.stdout.flush()

    seconds = time.perf_counter() - started
    if failed or unfrozen:
        print("identity: FAILED: %d of %d argument sets x seeds differ%s (windows under wine against "
              "native; %.0f s)" % (failed, cases, ", the frozen clock missed" if unfrozen else "", seconds))
        return 1
    print("identity: all %d argument sets x seeds identical (windows under wine against native, stdout "
          "as LF text, stderr in DOS form; %.0f s)" % (cases, seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
