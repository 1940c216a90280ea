#!/usr/bin/env python3
"""The same table on every architecture: nubo built for others, run under
qemu-user or the target's own loader, against the native build, byte for
byte.

Usage:
    identity.py --native NUBO CLOCK_LIB
                --target NAME NUBO CLOCK_LIB EMULATOR [--target ...]

EMULATOR is the qemu-user or loader command line as a CMake list, such as
"qemu-s390x;-L;/usr/s390x-linux-gnu"; CLOCK_LIB is the nubo_frozen_clock
built for the same architecture as the NUBO before it. Every argument set
is run at each of its seeds, under a frozen clock, by every build; stdout,
stderr and the exit status of each target must be the native build's. A
difference is reported with the first line where the outputs part.

The argument sets are the printf comparison's (harness/argument_sets.py),
which keep every fixed-notation value below 1e16 to suit printf, and the
cases below, which go where the software extended arithmetic and the
formatting of large and tiny values have most room to differ from the
hardware's, where bound texts under- or overflow, and where the clock
reading no longer fits in 32 bits.

Exits 0 when every run agrees, 1 when one differs or the frozen clock does
not reach a build, 2 on bad arguments.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO_ROOT, "harness"))
import argument_sets  # noqa: E402
from nubo_runs import (frozen_clock_env, is_qemu, make_args, nubo_command,  # noqa: E402
                       occupy_standard_streams, with_range)

SEEDS = argument_sets.IDENTITY_SEEDS
ONE_SEED = (0,)
W = argument_sets.WORKLOAD_RANGES

# Seconds for one run; the largest, a million objects under emulation,
# takes well under one.
TIMEOUT = 300

# Beyond 1e16 the fixed notation writes 18 significant digits and then
# zeros; the bounds below put values on both sides of 1e16, 1e17 and 1e18,
# and texts of more digits than a float holds.
FIXED_BEYOND_1E16 = [("1e16", "1e17"), ("9.99e15", "1.001e16"), ("1e17", "1e18"),
                     ("-1e18", "-1e16"), ("123456789012345678", "987654321098765432"),
                     ("-1e18", "1e18"), ("1e16", "1e18")]
FLOAT_EXTREMES = [("0", "1e30"), ("-1e30", "1e30"), ("0", "3.4028235e38"),
                  ("-3.4028235e38", "3.4028235e38"), ("1e20", "1e20"), ("-1e38", "-1e37"),
                  ("1e-30", "1e30")]
# Subnormal floats as bounds: widths far below a hundredth, values written
# as 0.00 in fixed columns and with their exponent in the mass column.
SUBNORMAL = [("1e-45", "1e-40"), ("-1e-40", "1.1754942e-38"), ("1e-45", "1e-45"),
             ("0", "1e-39"), ("-1e-45", "0"), ("1e-38", "1e-37"), ("1e-45", "1e-38")]
THOUSAND = [("0", "1000")] * 7
SIGNED_ZEROS = [("-0", "-0"), ("-0", "0"), ("0", "-0"), ("-0", "1"), ("-1", "-0"),
                ("-0", "0.01"), ("-0", "-0")]
WIDE_AND_HUGE_MASS = [("-1e6", "1e6")] * 6 + [("0", "1e30")]

# Bound texts that under- or overflow, one at a time in a varying column:
# below the double range they read as 0, beyond it as the largest double,
# which overflows the float (the Overflow report, status 3). Exponents near
# the limits of 32- and 64-bit integers catch an exponent held in a type that
# wraps on one target and not on another.
OUT_OF_RANGE_BOUNDS = ["1e-400", "-1e-400", "1e-330", "0.1e400", "1e39", "-1e39",
                       "1e-2147483648", "1e2147483648", "-1e-2147483649", "1e4294967296",
                       "1e-4294967297", "0.0001e4294967299", "1e9223372036854775807",
                       "1e-9223372036854775808", "1e18446744073709551617", "-1e-18446744073709551617"]

# Texts that std::from_chars reads through its quick path, m * 10^k in one
# double product, which i686's x87 unit rounded first to 64 bits: each
# became the double below the nearest, and so another float. As equal
# bounds, the value is the bound; as ranges, the draw starts from it.
QUICK_PATH_TEXTS = ["2.364923058712889e21", "4.256610738060646e37", "42566107380606.46e24",
                    "4260465410005820e22"]
QUICK_PATH_BOUNDS = [(text, text) for text in QUICK_PATH_TEXTS] + [
    ("-" + QUICK_PATH_TEXTS[0], "-" + QUICK_PATH_TEXTS[0]),
    ("-" + QUICK_PATH_TEXTS[1], "-" + QUICK_PATH_TEXTS[3]),
    (QUICK_PATH_TEXTS[3], QUICK_PATH_TEXTS[2])]
QUICK_PATH_RANGES = [("0", QUICK_PATH_TEXTS[0]), (QUICK_PATH_TEXTS[0], QUICK_PATH_TEXTS[1]),
                     ("-" + QUICK_PATH_TEXTS[2], "0"), (QUICK_PATH_TEXTS[2], QUICK_PATH_TEXTS[3]),
                     ("-" + QUICK_PATH_TEXTS[3], QUICK_PATH_TEXTS[3]), (QUICK_PATH_TEXTS[1], "0"),
                     (QUICK_PATH_TEXTS[0], QUICK_PATH_TEXTS[3])]

# Clock readings at and past 2^31 and 2^32, where a 32-bit time_t wraps or
# ends: the seed is the reading's low 16 bits on every target.
BEYOND_32_BIT_READINGS = [2 ** 31 - 1, 2 ** 31, 2 ** 31 + 1, 2 ** 32 - 1, 2 ** 32, 2 ** 32 + 12345,
                          2 ** 33 + 65535, 2 ** 40 + 7]

# Counts: 500 objects are drawn and formatted directly; from some
# thousands on (16384 where all seven columns are wide) the run fills text
# tables first, and large runs write their lines on several threads.
FEW = 500
MANY = 100000


def cross_sets():
    """(name, args, seeds, stdout path or None, processors or None), the
    cases the printf comparison leaves out."""
    return [
        ("fixed beyond 1e16", make_args(20000, FIXED_BEYOND_1E16), SEEDS, None, None),
        ("fixed beyond 1e16, direct", make_args(FEW, FIXED_BEYOND_1E16), SEEDS, None, None),
        ("0..1e30, float extremes", make_args(20000, FLOAT_EXTREMES), SEEDS, None, None),
        ("float extremes, direct", make_args(FEW, FLOAT_EXTREMES), ONE_SEED, None, None),
        ("subnormal bounds", make_args(20000, SUBNORMAL), SEEDS, None, None),
        ("subnormal bounds, direct", make_args(FEW, SUBNORMAL), ONE_SEED, None, None),
        ("0..1000", make_args(50000, THOUSAND), SEEDS, None, None),
        ("0..1000, direct", make_args(FEW, THOUSAND), ONE_SEED, None, None),
        ("signed zeros", make_args(5000, SIGNED_ZEROS), ONE_SEED, None, None),
        ("quick-path texts as bounds", make_args(10, QUICK_PATH_BOUNDS), ONE_SEED, None, None),
        ("quick-path texts in ranges", make_args(20000, QUICK_PATH_RANGES), SEEDS, None, None),
        ("quick-path texts in ranges, direct", make_args(FEW, QUICK_PATH_RANGES), ONE_SEED, None, None),
        ("100000 objects", make_args(MANY, W), SEEDS, None, None),
        ("100000 wide, mass to 1e30", make_args(MANY, WIDE_AND_HUGE_MASS), ONE_SEED, None, None),
        # One processor: the same table from a single writer thread.
        ("100000 objects, 1 processor", make_args(MANY, W), ONE_SEED, None, 1),
        ("Domain: -NAN in x", make_args(MANY, with_range(W, 0, ("-NAN", "1"))), ONE_SEED, None, None),
        ("Domain: +INF in m", make_args(MANY, with_range(W, 6, ("1", "+INF"))), ONE_SEED, None, None),
        ("Overflow: 1e39 in x", make_args(MANY, with_range(W, 0, ("1e39", "0"))), ONE_SEED, None, None),
        ("Overflow: -3.5e38 in m", make_args(10, with_range(W, 6, ("-3.5e38", "1"))), ONE_SEED, None, None),
        ("Overflow: 1e400 in z", make_args(10, with_range(W, 2, ("0", "1e400"))), ONE_SEED, None, None),
        # Counts beyond 64 bits saturate: the largest one meets a full
        # device at its first write, the most negative one writes nothing.
        ("count 2**64 + 3, /dev/full", make_args(2 ** 64 + 3, W), ONE_SEED, "/dev/full", None),
        ("count -2**63 - 1", make_args(-2 ** 63 - 1, W), ONE_SEED, None, None),
    ] + [("bound %s in column %d" % (text, i % 7 + 1), make_args(10, with_range(W, i % 7, (text, "1"))),
          ONE_SEED, None, None)
         for i, text in enumerate(OUT_OF_RANGE_BOUNDS)]


def all_sets():
    """The printf comparison's sets, given no processor limit, then ours."""
    return ([(name, args, seeds, path, None)
             for name, args, seeds, path in argument_sets.identity_sets(quick=False)]
            + cross_sets())


class Build:
    """One nubo, the library that freezes its clock, and how it is started."""

    def __init__(self, name, nubo, clock_lib, emulator=()):
        self.name = name
        self.nubo = os.path.abspath(nubo)
        self.clock_lib = os.path.abspath(clock_lib)
        self.emulator = list(emulator)

    def run(self, args, seed, stdout_path=None, processors=None, reading=None):
        """Runs nubo at `seed`, or at clock `reading`; returns (stdout,
        stderr, status). With stdout_path the output goes to that file (such
        as /dev/full) and stdout is empty; with `processors`, nubo may use
        only that many."""
        env = frozen_clock_env(self.clock_lib, seed, reading, emulated=is_qemu(self.emulator))
        argv = nubo_command(self.nubo, args, self.emulator)

        def narrow():
            if processors is not None:
                os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:processors])

        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            if stdout_path is None:
                status = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=err, preexec_fn=narrow, timeout=TIMEOUT).returncode
            else:
                with open(stdout_path, "wb") as sink:
                    status = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=sink,
                                            stderr=err, preexec_fn=narrow,
                                            timeout=TIMEOUT).returncode
            out.seek(0)
            err.seek(0)
            return out.read(), err.read(), status


def first_difference(expected, actual):
    """Where two outputs part: the 1-based line number and the two lines
    (None where one output has ended)."""
    a_lines = expected.split(b"\n")
    b_lines = actual.split(b"\n")
    for number, (a, b) in enumerate(zip(a_lines, b_lines), start=1):
        if a != b:
            return number, a, b
    number = min(len(a_lines), len(b_lines)) + 1
    return (number, a_lines[number - 1] if number <= len(a_lines) else None,
            b_lines[number - 1] if number <= len(b_lines) else None)


def shown(line):
    return "(no line)" if line is None else repr(line[:160])


def differences(native, target, name):
    """Lines saying how target's (stdout, stderr, status) differs from the
    native one's; none when they are the same."""
    lines = []
    if target[0] != native[0]:
        number, a, b = first_difference(native[0], target[0])
        lines.append("stdout: %d bytes, native %d; first difference at line %d:"
                     % (len(target[0]), len(native[0]), number))
        lines.append("    native  %s" % shown(a))
        lines.append("    %-7s %s" % (name, shown(b)))
    if target[1] != native[1]:
        lines.append("stderr: %r, native %r" % (target[1][:300], native[1][:300]))
    if target[2] != native[2]:
        lines.append("status: %d, native %d" % (target[2], native[2]))
    return lines


def target_differences(expected, targets, run):
    """The report of every target whose result, run(target), differs from
    the native one, expected: empty when all agree."""
    report = []
    for target in targets:
        found = differences(expected, run(target), target.name)
        if found:
            report.append("  %s differs:" % target.name)
            report += ["    " + line for line in found]
    return report


def print_case(label, report, passed):
    """Prints a case as failed with its report, or as passed with the
    figures in passed; 1 when it failed, 0 when it passed."""
    if report:
        print("FAIL  %s" % label)
        print("\n".join(report))
    else:
        print("PASS  %s  %s" % (label, passed))
    sys.stdout.flush()
    return 1 if report else 0


def check_frozen_clock(builds):
    """Each build writes the README's worked example at seed 0: without
    that, runs made in the same second would agree at whatever seed the
    real clock gave. Returns the number of builds that do not."""
    failed = 0
    args = make_args(3, W)
    for build in builds:
        stdout, stderr, status = build.run(args, 0)
        if (stdout, stderr, status) == (argument_sets.SEED0_WORKLOAD_3, b"", 0):
            print("PASS  frozen clock: %s writes the worked example at seed 0" % build.name)
        else:
            failed += 1
            print("FAIL  frozen clock: %s does not write the worked example at seed 0 "
                  "(status %d, stderr %r, stdout %r)" % (build.name, status, stderr[:200], stdout[:200]))
    return failed


def parse_arguments():
    parser = argparse.ArgumentParser(description="Compare the tables of cross builds of nubo, "
                                                 "run under qemu-user, with the native build's.")
    parser.add_argument("--native", nargs=2, metavar=("NUBO", "CLOCK_LIB"), required=True)
    parser.add_argument("--target", nargs=4, action="append", required=True,
                        metavar=("NAME", "NUBO", "CLOCK_LIB", "EMULATOR"))
    options = parser.parse_args()
    for path in [options.native[0]] + [target[1] for target in options.target]:
        if not os.access(path, os.X_OK):
            parser.error("not an executable: %s" % path)
    for path in [options.native[1]] + [target[2] for target in options.target]:
        if not os.path.isfile(path):
            parser.error("no frozen clock library %s" % path)
    return options


def main():
    occupy_standard_streams()
    options = parse_arguments()
    native = Build("native", *options.native)
    targets = [Build(name, nubo, clock_lib, [part for part in emulator.split(";") if part])
               for name, nubo, clock_lib, emulator in options.target]
    started = time.perf_counter()
    unfrozen = check_frozen_clock([native] + targets)

    cases, failed = 0, 0
    for name, args, seeds, stdout_path, processors in all_sets():
        for seed in seeds:
            cases += 1
            expected = native.run(args, seed, stdout_path, processors)
            label = "%-30s seed %5d" % (name, seed)
            report = target_differences(expected, targets,
                                        lambda target: target.run(args, seed, stdout_path, processors))
            failed += print_case(label, report, "%9d bytes  status %d  stderr %3d bytes"
                                 % (len(expected[0]), expected[2], len(expected[1])))

    # Readings beyond 32 bits: the table of the reading's low 16 bits, on
    # the native build as the definition says, and the same on every target.
    args = make_args(2000, W)
    for reading in BEYOND_32_BIT_READINGS:
        cases += 1
        label = "%-30s       " % ("clock reading %d" % reading)
        expected = native.run(args, reading & 0xFFFF)
        report = ["    " + line for line in differences(expected, native.run(args, None, reading=reading), "native")]
        if report:
            report.insert(0, "  native at the reading differs from native at seed %d:" % (reading & 0xFFFF))
        report += target_differences(expected, targets,
                                     lambda target: target.run(args, None, reading=reading))
        failed += print_case(label, report, "%9d bytes  status %d  seed %5d"
                             % (len(expected[0]), expected[2], reading & 0xFFFF))

    names = ", ".join(target.name for target in targets)
    seconds = time.perf_counter() - started
    if failed or unfrozen:
        print("identity: FAILED: %d of %d argument sets x seeds differ, %d build(s) miss the "
              "frozen clock (%s against native; %.0f s)" % (failed, cases, unfrozen, names, seconds))
        return 1
    print("identity: all %d argument sets x seeds identical (%s against native; %.0f s)"
          % (cases, names, seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
