#!/usr/bin/env python3
"""A 32-bit build reads the clock past January 2038: its programs import the
C library's 64-bit clock entry points and none of the 32-bit ones, and the
frozen clock defines the 64-bit ones, which is where it must sit.

Usage:
    check_time64_imports.py READELF --imports PROGRAM... --defines LIBRARY

Each PROGRAM must import __time64 or __clock_gettime64 and must not import
time, clock_gettime, gettimeofday or timespec_get, whose time_t is 32 bits
on such a target; LIBRARY must define __time64, __gettimeofday64,
__clock_gettime64 and __timespec_get64. Reads the dynamic symbol tables
with READELF. Exits 0 when all holds, 1 otherwise.
"""

import subprocess
import sys

THIRTY_TWO_BIT = {"time", "clock_gettime", "gettimeofday", "timespec_get"}
SIXTY_FOUR_BIT = {"__time64", "__gettimeofday64", "__clock_gettime64", "__timespec_get64"}
CLOCK_READS = {"__time64", "__clock_gettime64"}


def dynamic_symbols(readelf, path):
    """(imported, defined): the names, without versions, of the undefined and
    the defined functions and objects in path's dynamic symbol table."""
    text = subprocess.run([readelf, "--dyn-syms", "--wide", path], check=True,
                          stdout=subprocess.PIPE, text=True).stdout
    imported, defined = set(), set()
    for line in text.splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) < 8 or not fields[0].rstrip(":").isdigit():
            continue
        name = fields[7].split("@")[0]
        (imported if fields[6] == "UND" else defined).add(name)
    return imported, defined


def main(argv):
    if len(argv) < 5 or argv[2] != "--imports" or "--defines" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    readelf = argv[1]
    split = argv.index("--defines")
    programs, libraries = argv[3:split], argv[split + 1:]
    failures = 0
    for path in programs:
        imported, _ = dynamic_symbols(readelf, path)
        old = sorted(imported & THIRTY_TWO_BIT)
        new = sorted(imported & SIXTY_FOUR_BIT)
        if old:
            print("FAIL: %s imports the 32-bit %s" % (path, ", ".join(old)))
            failures += 1
        if not imported & CLOCK_READS:
            print("FAIL: %s imports neither __time64 nor __clock_gettime64" % path)
            failures += 1
        if not old and imported & CLOCK_READS:
            print("PASS: %s reads the clock through %s only" % (path, ", ".join(new)))
    for path in libraries:
        _, defined = dynamic_symbols(readelf, path)
        lacking = sorted(SIXTY_FOUR_BIT - defined)
        if lacking:
            print("FAIL: %s does not define %s" % (path, ", ".join(lacking)))
            failures += 1
        else:
            print("PASS: %s defines %s" % (path, ", ".join(sorted(SIXTY_FOUR_BIT))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
