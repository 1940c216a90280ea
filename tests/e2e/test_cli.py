#!/usr/bin/env python3
"""End-to-end tests of the nubo executable.

Usage: python3 test_cli.py --nubo PATH/TO/nubo --clock-lib PATH/TO/libnubo_frozen_clock.so
                          [--empty-program PATH/TO/nubo_test_empty_program]
                          [--emulator 'qemu-ARCH;-L;/usr/ARCH-linux-gnu'] [unittest options]

The random source is seeded from the clock, so every run that draws is made
with the build's frozen clock library preloaded, the clock standing at a
reading whose low 16 bits are the wanted seed.
Expected tables come from oracle.py, an exact-arithmetic model of the program,
or are typed in literally where the behaviour is pinned down by hand.

A nubo cross-built for another architecture is run under qemu-user, given
as a CMake list (the build's CMAKE_CROSSCOMPILING_EMULATOR) with
--emulator; the clock library must then be built for that architecture too.

A Windows nubo.exe is run with --emulator tests/windows/wine_text.py, which
starts it under wine and hands on its DOS text in the Linux form, and with
this machine's clock library, preloaded into wine. The tests of POSIX
signals, descriptors and limits, of program names and of arguments longer
than a Windows command line are skipped there, each naming why;
tests/windows/test_windows_streams.py checks the Windows bytes and write
errors instead.
"""

import functools
import hashlib
import itertools
import math
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

# Keep the source tree free of __pycache__ when run from a build.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# How nubo is run, shared with the benchmarks.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import oracle  # noqa: E402
from argument_sets import (EQUAL_RANGES, FRACTIONAL_RANGES, NARROW_RANGES,  # noqa: E402
                           REVERSED_RANGES, WORKLOAD_RANGES)
from nubo_runs import (SEED_BLOCK, base_env, bytes_in_pipe, forbid_descriptors,  # noqa: E402
                       frozen_clock_env, high_water_mark, is_qemu, leak_check_off, make_args,
                       nubo_command, run_into_records, seed_reading, with_range)


def _take_option(name):
    """Remove `--name VALUE` / `--name=VALUE` from sys.argv and return VALUE."""
    for i, arg in enumerate(sys.argv[1:], start=1):
        if arg == name and i + 1 < len(sys.argv):
            value = sys.argv[i + 1]
            del sys.argv[i:i + 2]
            return value
        if arg.startswith(name + "="):
            del sys.argv[i]
            return arg[len(name) + 1:]
    return None


NUBO = None
CLOCK_LIB = None
EMPTY_PROGRAM = None  # a C program that does nothing, the floor of a process's stack;
                      # the stack floor test needs it
EMULATOR = []
WINDOWS = False  # NUBO is a Windows program, run under wine

# Windows passes a program at most this many characters of command line,
# the program's name and the spaces between the arguments included.
WINDOWS_COMMAND_LINE = 32767


def posix_only(reason):
    """Skips the decorated test, or every test of the decorated class, when
    the nubo under test is a Windows program, saying why. Decided when the
    test runs, since the options are read after the classes are defined."""
    def skipping(test):
        @functools.wraps(test)
        def run(self, *args, **kwargs):
            if WINDOWS:
                raise unittest.SkipTest("not on Windows: " + reason)
            return test(self, *args, **kwargs)
        return run

    def decorate(test):
        if not isinstance(test, type):
            return skipping(test)
        for name in list(vars(test)):
            if name.startswith("test"):
                setattr(test, name, skipping(getattr(test, name)))
        return test
    return decorate


def too_long_for_windows(args):
    """Whether `args` are more than a Windows command line carries."""
    return WINDOWS and len(NUBO) + sum(len(arg) + 1 for arg in args) > WINDOWS_COMMAND_LINE

TIMEOUT = 60  # seconds for any single run; the slowest writes 70000 lines

USAGE = (
    b"Generatore pseudo-casuale di cluster\n"
    b"Uso: nubo NOBJ  x0 x1  y0 y1  z0 z1  vx0 vx1  vy0 vy1  vz0 vz1  m0 m1\n"
    b"          NOBJ    = numero oggetti da calcolare\n"
    b"          x0 x1   = intervallo posizioni ammesse su X\n"
    b"          y0 y1   = intervallo posizioni ammesse su Y\n"
    b"          z0 z1   = intervallo posizioni ammesse su Z\n"
    b"          vx0 vx1 = intervallo velocita' ammesse su X\n"
    b"          vy0 vy1 = intervallo velocita' ammesse su Y\n"
    b"          vz0 vz1 = intervallo velocita' ammesse su Z\n"
    b"          m0 m1   = intervallo masse\n"
)

WRITE_ERROR = b"nubo: write error: No space left on device\n"

UNIT = ("0", "1")
WORKLOAD = WORKLOAD_RANGES

SEEDS = (0, 1, 12345, 65535)


# ---------------------------------------------------------------------------
# Running the program


def clock_env(seed=None, reading=None):
    """Environment freezing the clock at `reading`, or at a reading whose low
    16 bits are `seed`, with the frozen clock library these tests were given."""
    return frozen_clock_env(CLOCK_LIB, seed, reading, emulated=is_qemu(EMULATOR))


def nubo_argv(args, argv0=None):
    """The command line that runs the nubo under test with `args`."""
    return nubo_command(NUBO, args, EMULATOR, argv0)


def run_nubo(args, seed=None, reading=None, env=None, stdout=subprocess.PIPE,
             argv0=None, timeout=TIMEOUT):
    if env is None:
        env = clock_env(seed, reading) if (seed is not None or reading is not None) else base_env()
    return subprocess.run(nubo_argv(args, argv0), executable=None if EMULATOR else NUBO, env=env,
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=timeout)


def run_into_reader(args, seed, read):
    """Runs nubo with its stdout on a pipe that read(pipe) consumes and the
    test then closes, as a reader that quits early does. Returns what read
    returned, nubo's exit status (negative for a signal) and its stderr."""
    return run_argv_into_reader(nubo_argv(args), clock_env(seed), read)


def run_argv_into_reader(argv, env, read, preexec=None):
    """run_into_reader for any command line, environment and preexec_fn."""
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=err, preexec_fn=preexec)
        try:
            consumed = read(proc.stdout)
            proc.stdout.close()
            status = proc.wait(timeout=TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        err.seek(0)
        return consumed, status, err.read()


def run_into_file(args, seed):
    """Runs nubo with its stdout in a regular file; returns what the file
    then holds, nubo's stderr and its exit status."""
    with tempfile.TemporaryFile() as out:
        result = run_nubo(args, seed=seed, stdout=out)
        out.seek(0)
        return out.read(), result.stderr, result.returncode


def shown_text(text):
    """An argument as a subtest names it: whole if short, else its start."""
    return text if len(text) <= 40 else text[:24] + "..."


def split_columns(line):
    """The seven number texts of one object line."""
    assert line.endswith(b" \t4\n"), line
    return line[:-len(b" \t4\n")].decode("ascii").split(" \t ")


def readings_around(before, after):
    """The clock readings nubo may have taken in a run between Python's
    readings before and after. nubo asks time(), which glibc serves from
    the kernel's coarse clock, up to a tick behind the one Python reads:
    just after a second begins it can still give the last one."""
    return range(before - 1, after + 1)

class NuboTestCase(unittest.TestCase):
    maxDiff = 4000

    def assertSameTable(self, actual, expected):
        """Compare two tables, reporting the first differing line rather than
        a diff of kilobytes."""
        if actual == expected:
            return
        a_lines = actual.split(b"\n")
        e_lines = expected.split(b"\n")
        for n, (a, e) in enumerate(zip(a_lines, e_lines)):
            if a != e:
                self.assertEqual(a, e, "first difference at line %d" % (n + 1))
        self.assertEqual(len(a_lines), len(e_lines), "different number of lines")
        self.assertEqual(actual, expected)

    def assertRunMatchesOracle(self, args, seed):
        result = run_nubo(args, seed=seed)
        out, err, status = oracle.run(seed, args)
        self.assertEqual(result.stderr, err)
        self.assertEqual(result.returncode, status)
        self.assertSameTable(result.stdout, out)
        return result

    def assertConstantXAndMass(self, cases, seed):
        """Each (text, x text, mass text) of `cases`, the text as both bounds
        of x and of m, writes three lines whose x and mass columns are those
        texts, and the model's table; an x text of None means that the text
        overflows, which ends the run with the Overflow report."""
        for text, x_text, m_text in cases:
            ranges = with_range(with_range(WORKLOAD, 0, (text, text)), 6, (text, text))
            args = make_args(3, ranges)
            with self.subTest(text=shown_text(text), length=len(text)):
                if too_long_for_windows(args):
                    self.skipTest("a Windows command line holds at most %d characters" % WINDOWS_COMMAND_LINE)
                result = run_nubo(args, seed=seed)
                if x_text is None:
                    self.assertEqual((result.stdout, result.stderr, result.returncode),
                                     (b"", oracle.OVERFLOW_REPORT, 3))
                    continue
                self.assertEqual((result.stderr, result.returncode), (b"", 0))
                lines = result.stdout.splitlines(keepends=True)
                self.assertEqual(len(lines), 3)
                for line in lines:
                    fields = split_columns(line)
                    self.assertEqual((fields[0], fields[6]), (x_text, m_text))
                self.assertSameTable(result.stdout, oracle.expected_stdout(seed, args))

    def assertTieTextsRoundThroughDouble(self, length, column, count, seed):
        """Each of _tie_texts(length) as both bounds of `column` writes, on
        every one of `count` lines, the value it has rounded through double."""
        for text, value in _tie_texts(length):
            expected = oracle.format_fixed(value)
            with self.subTest(text=text[:24] + "...", length=length):
                self.assertEqual(len(text), length)
                self.assertEqual(oracle.read_bound(text), value)
                args = make_args(count, with_range(WORKLOAD, column, (text, text)))
                result = run_nubo(args, seed=seed)
                self.assertEqual(result.returncode, 0)
                lines = result.stdout.splitlines(keepends=True)
                self.assertEqual(len(lines), count)
                for line in lines:
                    self.assertEqual(split_columns(line)[column], expected)


# ---------------------------------------------------------------------------
# The model itself, checked against values that follow from the definitions


class OracleSelfCheck(unittest.TestCase):
    def test_generator_first_outputs(self):
        self.assertEqual(list(itertools.islice(oracle.lcg_outputs(0), 8)),
                         [0, 346, 130, 10982, 1090, 11656, 7117, 17595])
        # Seeding with 1 lands on the state reached after one step from 0.
        self.assertEqual(list(itertools.islice(oracle.lcg_outputs(1), 7)),
                         [346, 130, 10982, 1090, 11656, 7117, 17595])

    def test_round_extended(self):
        one = oracle.Fraction(1)
        ulp = oracle.Fraction(1, 1 << 63)  # spacing of the format just above 1
        cases = [
            (one + ulp, one + ulp),                 # representable
            (one + ulp / 2, one),                   # tie, 1 is even
            (one + 3 * ulp / 2, one + 2 * ulp),     # tie, goes to the even side
            (one + ulp / 2 + ulp / 1024, one + ulp),
            (-(one + ulp / 2), -one),
            # 1/3 lies in [1/4, 1/2), where the spacing is 2**-65; 2**65 is
            # 2 modulo 3, so the nearest multiple is (2**65 + 1) / 3 of them.
            (oracle.Fraction(1, 3), oracle.Fraction((2 ** 65 + 1) // 3, 2 ** 65)),
            (oracle.Fraction(2 ** 64 + 1), oracle.Fraction(2 ** 64)),      # tie, even
            (oracle.Fraction(2 ** 65 + 3), oracle.Fraction(2 ** 65 + 4)),  # above half
            (oracle.Fraction(3 * 2 ** 70 + 2 ** 8), oracle.Fraction(3 * 2 ** 70 + 2 ** 8)),
            (oracle.Fraction(0), oracle.Fraction(0)),
        ]
        for x, expected in cases:
            with self.subTest(x=x):
                self.assertEqual(oracle.round_extended(x), expected)

    def test_round_double(self):
        # Spacing of doubles in [2**62, 2**63) is 1024.
        base = 5129337408655360 * 1024
        cases = [(base + 1, base), (base + 511, base), (base + 512, base),
                 (base + 513, base + 1024), (base + 1024 + 512, base + 2048),
                 (oracle.Fraction(1, 10), 0.1)]
        for x, expected in cases:
            with self.subTest(x=x):
                self.assertEqual(oracle.round_double(oracle.Fraction(x)), float(expected))

    def test_draw_grid(self):
        cases = [
            ((0.0, 1.0), [(0, 0.0), (324, 0.0), (325, 0.01), (16384, 0.5),
                          (32443, 0.99), (32444, 1.0), (32767, 1.0)]),
            ((1.0, 1.0), [(0, 1.0), (12345, 1.0), (32767, 1.0)]),
            ((1.0, 0.0), [(0, 1.0), (32767, 0.02)]),
            ((0.0, 1000.0), [(0, 0.0), (32767, 999.97)]),
        ]
        for (lo, hi), points in cases:
            for r, value in points:
                with self.subTest(lo=lo, hi=hi, r=r):
                    self.assertEqual("%.2f" % oracle.draw_in_range(lo, hi, r),
                                     "%.2f" % value)

    def test_draw_ranges_over_all_outputs(self):
        reversed_values = {"%.2f" % oracle.draw_in_range(1.0, 0.0, r) for r in range(32768)}
        self.assertNotIn("0.00", reversed_values)
        self.assertNotIn("0.01", reversed_values)
        wide = [oracle.draw_in_range(0.0, 1000.0, r) for r in range(32768)]
        self.assertGreaterEqual(min(wide), 0.0)
        self.assertLessEqual(max(wide), 1000.0)

    def test_bound_reading(self):
        cases = [("0.1", struct.unpack("<f", struct.pack("<f", 0.1))[0]),
                 ("1000000.01", 1000000.0), ("abc", 0.0), ("1e", 1.0),
                 ("  -3", -3.0), ("0x10", 0.0), ("1e-400", 0.0)]
        for text, value in cases:
            with self.subTest(text=text):
                self.assertEqual(oracle.read_bound(text), value)
        for text in ("1e39", "-1e39", "1e400", "3.4028236e38"):
            with self.subTest(text=text):
                self.assertRaises(oracle.Overflow, oracle.read_bound, text)


# ---------------------------------------------------------------------------
# Usage


class UsageTests(NuboTestCase):
    def test_wrong_argument_counts_print_usage(self):
        run_args = make_args(2, [UNIT] * 7)
        cases = {
            0: [],
            1: ["5"],
            14: run_args[:14],
            16: run_args + ["1"],
            20: run_args + ["1", "2", "3", "4", "5"],
        }
        for n, args in cases.items():
            with self.subTest(arguments=n):
                self.assertEqual(len(args), n)
                result = run_nubo(args, seed=0)
                self.assertEqual(result.stdout, USAGE)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)

    @posix_only("wine starts a Windows program under its own path, as Windows does")
    def test_usage_names_nubo_whatever_the_program_name(self):
        for argv0 in ("generatore", "/tmp/x/other-name", ""):
            with self.subTest(argv0=argv0):
                result = run_nubo([], argv0=argv0)
                self.assertEqual(result.stdout, USAGE)
                self.assertEqual(result.returncode, 0)

    def test_usage_wins_over_bad_bounds(self):
        # The count of arguments is looked at before any of them is read.
        args = make_args(1, [("1e39", "+NAN")] * 7)[:14]
        result = run_nubo(args, seed=0)
        self.assertEqual((result.stdout, result.stderr, result.returncode), (USAGE, b"", 0))


# ---------------------------------------------------------------------------
# Known tables


class KnownTables(NuboTestCase):
    def test_seed0_unit_ranges_literal(self):
        result = run_nubo(make_args(2, [UNIT] * 7), seed=0)
        self.assertEqual(result.stdout,
                         b"0.00 \t 0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t 2.100000e-01 \t4\n"
                         b"0.54 \t 0.19 \t 0.70 \t 0.95 \t 0.27 \t 0.44 \t 1.100000e-01 \t4\n")
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.returncode, 0)

    def test_seed1_is_seed0_shifted_by_one_draw(self):
        result = run_nubo(make_args(1, [UNIT] * 7), seed=1)
        self.assertEqual(result.stdout,
                         b"0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t 0.21 \t 5.400000e-01 \t4\n")
        self.assertEqual(result.returncode, 0)

    def test_seed0_unit_ranges_against_model(self):
        self.assertRunMatchesOracle(make_args(2, [UNIT] * 7), 0)

    def test_typical_run(self):
        args = "2 0 1 0 1 0 1 -1 1 -1 1 -1 1 1 2".split()
        for seed in SEEDS:
            with self.subTest(seed=seed):
                result = self.assertRunMatchesOracle(args, seed)
                self.assertEqual(result.stdout.count(b"\n"), 2)


class ClockSeed(NuboTestCase):
    def test_only_low_16_bits_of_clock_matter(self):
        args = make_args(20, WORKLOAD)
        for seed in (0, 1, 4660):
            expected = oracle.expected_stdout(seed, args)
            for block in (0, 20000, 30000, 40000):  # 1970 .. 2053
                reading = block * 65536 + seed
                with self.subTest(seed=seed, reading=reading):
                    result = run_nubo(args, reading=reading)
                    self.assertEqual(result.returncode, 0)
                    self.assertSameTable(result.stdout, expected)

    def test_next_second_gives_next_seed(self):
        args = make_args(20, WORKLOAD)
        outputs = [run_nubo(args, reading=SEED_BLOCK * 65536 + s).stdout for s in (7, 8)]
        self.assertNotEqual(outputs[0], outputs[1])
        self.assertSameTable(outputs[1], oracle.expected_stdout(8, args))

    def test_next_seed_is_the_sequence_one_value_on(self):
        # Seeding with s + 1 lands where one draw from s leads: with the same
        # range in every column, seed 1's values are seed 0's from the second
        # on. Compared as numbers, since the mass column has its own notation.
        args = make_args(30, [UNIT] * 7)
        values = []
        for seed in (0, 1):
            result = run_nubo(args, seed=seed)
            self.assertEqual(result.returncode, 0)
            values.append([float(text) for line in result.stdout.splitlines(keepends=True)
                           for text in split_columns(line)])
        self.assertEqual(len(values[0]), 30 * 7)
        self.assertEqual(values[1][:-1], values[0][1:])

    def test_same_second_same_table(self):
        args = make_args(50, WORKLOAD)
        first = run_nubo(args, seed=999).stdout
        second = run_nubo(args, seed=999).stdout
        self.assertEqual(first, second)
        self.assertEqual(first.count(b"\n"), 50)


# ---------------------------------------------------------------------------
# Whole tables against the model


TABLE_SETS = {
    "workload": WORKLOAD,
    "narrow": NARROW_RANGES,
    "reversed": REVERSED_RANGES,
    "equal": EQUAL_RANGES,
    "fractional": FRACTIONAL_RANGES,
    "negative": [("-10", "-5"), ("-1", "1"), ("-100", "-99.5"), ("-0.5", "-0.25"),
                 ("-1e3", "-1e2"), ("-3.3", "-1.1"), ("-2", "-1")],
    "signed zeros": [("-0", "-1"), ("-0", "0"), ("0", "-0"), ("-0", "0.05"),
                     ("-0.01", "-0"), ("-0", "1"), ("-0", "-0.5")],
    "wide": [("0", "1000"), ("-1e6", "1e6"), ("0", "1e17"), ("0", "9e16"),
             ("1e18", "9e18"), ("-9e18", "-1e18"), ("0", "1e30")],
    # Ranges where the rounding of the intermediates shows in the digits:
    # 2**-60 vanishes from the width in 64-bit precision, so t is exactly 24576
    # and u lands on whole numbers (exact arithmetic would fall just short);
    # around 1e15 a draw carried out in double precision gets other hundredths.
    "rounding probes": [("8.673617379884035e-19", "245.75"), ("-9e15", "0"),
                        ("1e15", "2e15"), ("-1e15", "1e15"), ("1e13", "2e13"),
                        ("5e14", "6e14"), ("1e15", "2e15")],
    "wider": [("-1e18", "0"), ("0", "1e18"), ("-5e16", "5e16"), ("0", "32767"),
              ("0", "327.67"), ("0", "327.68"), ("-3.4e38", "3.4e38")],
}

# The mass column is the only one in exponent notation, so its interesting
# ranges get a run each.
MASS_RANGES = [
    ("0.000015", "0.000015"), ("12345.67", "12345.67"), ("1e-30", "1e30"),
    ("-1e-3", "1e-3"), ("1e-40", "1e-40"), ("-3.4e38", "3.4e38"),
    ("0", "0.05"), ("99999", "100001"), ("-1e-30", "0.5"), ("1", "200"),
]

TABLE_OBJECTS = 300


class ModelTables(NuboTestCase):
    def test_tables(self):
        for name, ranges in TABLE_SETS.items():
            args = make_args(TABLE_OBJECTS, ranges)
            for seed in SEEDS:
                with self.subTest(set=name, seed=seed):
                    result = self.assertRunMatchesOracle(args, seed)
                    self.assertEqual(result.stdout.count(b"\n"), TABLE_OBJECTS)

    def test_mass_exponents(self):
        for pair in MASS_RANGES:
            args = make_args(200, with_range([UNIT] * 7, 6, pair))
            for seed in SEEDS:
                with self.subTest(mass=pair, seed=seed):
                    self.assertRunMatchesOracle(args, seed)


class ColumnTexts(NuboTestCase):
    """Equal bounds make a column constant, so its text can be written down."""

    CASES = [
        (0, "-0.001", "-0.00"),
        (1, "0.125", "0.12"),
        (2, "0.375", "0.38"),
        (3, "1e20", "100000002004087734000.00"),
        (6, "1.5", "1.500000e+00"),
        (6, "12345.67", "1.234567e+04"),
        (6, "0.000015", "1.500000e-05"),
        (4, "1000000.01", "1000000.00"),
        (5, "0.625", "0.62"),
        (0, "-0.125", "-0.12"),
        (1, "0.875", "0.88"),
        (1, "2.675", "2.67"),       # single precision puts it below the half
        (1, "0.005", "0.00"),
        (2, "-1e20", "-100000002004087734000.00"),
        (3, "1e30", "1000000015047466220000000000000.00"),
        (4, "1e18", "999999984306749440.00"),
        (5, "1e19", "9999999980506447870.00"),
        (0, "1e17", "99999998430674944.00"),
        (1, "16777217", "16777216.00"),
        (2, "1e-45", "0.00"),
        (3, "-1e-45", "-0.00"),
        (4, "-0", "0.00"),          # +0 from the grid plus -0 is +0
        (6, "-0", "0.000000e+00"),
        (6, "0", "0.000000e+00"),
        (6, "1e-45", "1.401298e-45"),
        (6, "1e-40", "9.999946e-41"),
        (6, "1e-50", "0.000000e+00"),
        (6, "1234567.5", "1.234568e+06"),
        (6, "1234568.5", "1.234568e+06"),
        (6, "3.4028235e38", "3.402823e+38"),
        (6, "-3.4028235e38", "-3.402823e+38"),
        (6, "0.1", "1.000000e-01"),
        (6, "-2.5", "-2.500000e+00"),
        (6, "1e30", "1.000000e+30"),
    ]

    def test_constant_columns(self):
        for column, text, expected in self.CASES:
            args = make_args(4, with_range(WORKLOAD, column, (text, text)))
            with self.subTest(column=column, text=text):
                result = run_nubo(args, seed=31337)
                self.assertEqual(result.returncode, 0)
                lines = result.stdout.splitlines(keepends=True)
                self.assertEqual(len(lines), 4)
                for line in lines:
                    self.assertEqual(split_columns(line)[column], expected)
                self.assertSameTable(result.stdout, oracle.expected_stdout(31337, args))

    def test_line_layout(self):
        result = run_nubo(make_args(3, WORKLOAD), seed=5)
        for line in result.stdout.splitlines(keepends=True):
            fields = split_columns(line)
            self.assertEqual(len(fields), 7)
            self.assertFalse(line.startswith(b" "))
            for text in fields[:6]:
                self.assertRegex(text, r"^-?[0-9]+\.[0-9]{2}$")
            self.assertRegex(fields[6], r"^-?[0-9]\.[0-9]{6}e[+-][0-9]{2,3}$")


# ---------------------------------------------------------------------------
# Reading of the arguments


def _tie_texts(length=10000):
    """Two `length`-character bounds that sit a hair away from a point halfway
    between two single-precision neighbours near 1.2e17.  Rounded to double
    first, each lands exactly on the halfway point and then goes to the even
    neighbour; rounded straight to single precision it would go the other way."""
    a = oracle.float32(1.2e17)
    ulp = 2.0 ** (math.frexp(a)[1] - 24)
    odd = a if (int(a / ulp) & 1) else a + ulp
    below_tie = int(odd - ulp / 2)  # between even odd-ulp and odd
    above_tie = int(odd + ulp / 2)  # between odd and even odd+ulp
    up_text = str(below_tie) + "."
    up_text += "0" * (length - len(up_text) - 1) + "1"
    down_text = str(above_tie - 1) + "."
    down_text += "9" * (length - len(down_text))
    return [(up_text, odd - ulp), (down_text, odd + ulp)]


LONG_ZEROS = "0" * 9997 + "2.5"
LONG_SEVEN = "7." + "0" * 9998
LONG_TINY = "0." + "0" * 9997 + "1"


class LenientBounds(NuboTestCase):
    # (text, x column text, mass column text) with the text as both bounds.
    CASES = [
        ("abc", "0.00", "0.000000e+00"),
        ("", "0.00", "0.000000e+00"),
        ("2.5e1", "25.00", "2.500000e+01"),
        ("  -3", "-3.00", "-3.000000e+00"),
        ("\t\n\v\f\r 7", "7.00", "7.000000e+00"),
        ("1e", "1.00", "1.000000e+00"),
        ("1e+", "1.00", "1.000000e+00"),
        ("1e-", "1.00", "1.000000e+00"),
        (".", "0.00", "0.000000e+00"),
        ("inf", "0.00", "0.000000e+00"),
        ("+inf", "0.00", "0.000000e+00"),
        ("INF", "0.00", "0.000000e+00"),
        ("-inf", "0.00", "0.000000e+00"),
        ("NAN", "0.00", "0.000000e+00"),
        ("+nan", "0.00", "0.000000e+00"),
        ("+-5", "0.00", "0.000000e+00"),
        ("1.5.3", "1.50", "1.500000e+00"),
        ("-.5", "-0.50", "-5.000000e-01"),
        (".5e1", "5.00", "5.000000e+00"),
        ("5.", "5.00", "5.000000e+00"),
        ("1E2", "100.00", "1.000000e+02"),
        ("1e+2x", "100.00", "1.000000e+02"),
        ("0x1A", "0.00", "0.000000e+00"),
        ("1,5", "1.00", "1.000000e+00"),
        ("12abc", "12.00", "1.200000e+01"),
        ("1e-400", "0.00", "0.000000e+00"),
        ("-1e-400", "0.00", "0.000000e+00"),
        (LONG_ZEROS, "2.50", "2.500000e+00"),
        (LONG_SEVEN, "7.00", "7.000000e+00"),
        (LONG_TINY, "0.00", "0.000000e+00"),
    ]

    def test_constant_columns(self):
        self.assertConstantXAndMass(self.CASES, seed=2024)

    def test_lenient_text_as_one_bound_of_a_range(self):
        # The read value takes part in the width, not only in the offset.
        pairs = [("2.5e1", "30"), ("  -3", "3"), ("abc", "1"), ("1e", "2.5"),
                 ("1.5.3", "-1"), (LONG_ZEROS, "10")]
        for lo, hi in pairs:
            args = make_args(50, with_range(WORKLOAD, 2, (lo, hi)))
            for seed in (0, 4321):
                with self.subTest(lo=lo[:24], hi=hi, seed=seed):
                    self.assertRunMatchesOracle(args, seed)

    def test_long_text_rounds_through_double(self):
        self.assertTieTextsRoundThroughDouble(10000, column=1, count=3, seed=77)


# ---------------------------------------------------------------------------
# The object count


class ObjectCount(NuboTestCase):
    CASES = [
        ("12abc", 12), ("abc", 0), ("+7", 7), ("-5", 0), ("0", 0), ("-0", 0),
        ("", 0), (" \t3", 3), ("3.9", 3), ("0x10", 0), ("0012", 12), ("+-3", 0),
        ("1e3", 1), ("-99999999999999999999999", 0), ("-9223372036854775808", 0),
        ("70000", 70000), ("40000", 40000), ("65537", 65537), ("32768", 32768),
    ]

    def test_counts(self):
        for text, lines in self.CASES:
            args = make_args(text, [UNIT] * 7)
            with self.subTest(count=text):
                result = run_nubo(args, seed=12345)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout.count(b"\n"), lines)
                self.assertSameTable(result.stdout, oracle.expected_stdout(12345, args))

    @posix_only("a reader that has gone ends the run by SIGPIPE only on POSIX systems")
    def test_huge_counts_keep_writing(self):
        # Saturated counts would run for ages: read a few KB, close the pipe
        # and expect the default SIGPIPE disposition to end the run.
        wanted = 16384
        for text in ("99999999999999999999999", "9223372036854775807"):
            args = make_args(text, WORKLOAD)
            expected = b"".join(oracle.iter_lines(4321, args, limit=wanted // 40))
            self.assertGreater(len(expected), wanted)
            with self.subTest(count=text):
                data, status, err = run_into_reader(args, 4321, lambda pipe: pipe.read(wanted))
                self.assertEqual(len(data), wanted)
                self.assertEqual(data, expected[:wanted])
                self.assertEqual(status, -signal.SIGPIPE)
                self.assertEqual(err, b"")


# ---------------------------------------------------------------------------
# Very long arguments and exponents beyond any integer type


# Linux caps one argument at 128 KiB, its terminating NUL included.
LONGEST_ARGUMENT = 128 * 1024 - 1
LONG = 100000
WHITE_SPACE = " \t\n\v\f\r"


def white_space(n):
    """n characters of every kind of white space a number may start with."""
    return (WHITE_SPACE * (n // len(WHITE_SPACE) + 1))[:n]


THIRD_100K = "0." + "3" * (LONG - 2)
SEVEN_100K = "7." + "0" * (LONG - 2)


@posix_only("a Windows command line holds at most 32767 characters")
class LongArguments(NuboTestCase):
    """Arguments of 100,000 characters and more: read whole, never wrapped
    or cut at some buffer size."""

    # (count text, objects)
    COUNTS = [
        ("0" * (LONG - 1) + "3", 3),
        (white_space(LONG - 1) + "3", 3),
        ("3." + "9" * (LONG - 2), 3),
        ("+" + "0" * (LONG - 2) + "2", 2),
        ("-" + "9" * (LONG - 1), 0),
        ("-" + "0" * (LONG - 2) + "1", 0),
        ("0" * (LONGEST_ARGUMENT - 1) + "2", 2),
    ]

    # (bound text, x column text, mass column text), the text as both bounds.
    BOUNDS = [
        ("0" * (LONG - 3) + "2.5", "2.50", "2.500000e+00"),
        (white_space(LONG - 2) + "-7", "-7.00", "-7.000000e+00"),
        (THIRD_100K, "0.33", "3.333333e-01"),
        (SEVEN_100K, "7.00", "7.000000e+00"),
        # 10**-99998, far below the smallest double.
        ("0." + "0" * (LONG - 3) + "1", "0.00", "0.000000e+00"),
        # 10**-99991 times 10**99991, and 10**99992 times 10**-99990: each
        # part is out of every range, the product is not.
        ("0." + "0" * (LONG - 10) + "1e+99991", "1.00", "1.000000e+00"),
        ("1" + "0" * (LONG - 8) + "e-99990", "100.00", "1.000000e+02"),
        ("1e" + "0" * (LONG - 3) + "5", "100000.00", "1.000000e+05"),
        ("-1e-" + "0" * (LONG - 5) + "2", "-0.01", "-1.000000e-02"),
        ("0" * (LONGEST_ARGUMENT - 4) + "1.25", "1.25", "1.250000e+00"),
    ]

    # Each of these in the first and the last bound position: see
    # OverflowAtEveryPosition.
    OVERFLOWING = [
        "1" * LONG,
        "1" + "0" * (LONG - 1),
        "-" + "9" * (LONG - 1),
        "0" * (LONG - 4) + "1e39",
        "1" + "0" * (LONG - 8) + "e-99953",  # 10**39
        "9" * LONGEST_ARGUMENT,
    ]

    def test_counts(self):
        for text, objects in self.COUNTS:
            args = make_args(text, WORKLOAD)
            with self.subTest(count=text[:24] + "...", length=len(text)):
                result = run_nubo(args, seed=606)
                self.assertEqual((result.stderr, result.returncode), (b"", 0))
                self.assertEqual(result.stdout.count(b"\n"), objects)
                self.assertSameTable(result.stdout, oracle.expected_stdout(606, args))

    def test_counts_beyond_64_bits_keep_writing(self):
        wanted = 8192
        for text in ("9" * LONG, "1" + "0" * (LONG - 1)):
            args = make_args(text, WORKLOAD)
            expected = b"".join(oracle.iter_lines(606, args, limit=wanted // 40))
            self.assertGreater(len(expected), wanted)
            with self.subTest(count=text[:24] + "..."):
                data, status, err = run_into_reader(args, 606, lambda pipe: pipe.read(wanted))
                self.assertEqual(data, expected[:wanted])
                self.assertEqual((err, status), (b"", -signal.SIGPIPE))

    def test_bounds(self):
        self.assertConstantXAndMass(self.BOUNDS, seed=606)

    def test_long_bound_in_a_range(self):
        # Part of the width as well: 0.333... to 7 over every hundredth.
        args = make_args(200, with_range(WORKLOAD, 4, (THIRD_100K, SEVEN_100K)))
        self.assertRunMatchesOracle(args, 606)

    def test_long_text_rounds_through_double(self):
        self.assertTieTextsRoundThroughDouble(LONG, column=5, count=2, seed=606)



class HugeExponents(NuboTestCase):
    """Exponents of more digits than any integer type holds: the magnitude
    decides, not what the exponent would wrap to."""

    # (bound text, x column text, mass column text); None for an Overflow.
    CASES = [
        ("1e99999999999999999999", None, None),
        ("-1e99999999999999999999", None, None),
        ("1e+99999999999999999999", None, None),
        ("0.0000000001e99999999999999999999", None, None),
        ("1e18446744073709551616", None, None),   # 2**64: wraps to 1e0
        ("1e18446744073709551617", None, None),   # 2**64 + 1: wraps to 1e1
        ("1e9223372036854775808", None, None),    # 2**63: wraps negative
        ("1e4294967297", None, None),             # 2**32 + 1
        ("1e000000000000000000000000039", None, None),
        ("1e-99999999999999999999", "0.00", "0.000000e+00"),
        ("-1e-99999999999999999999", "0.00", "0.000000e+00"),
        ("-0e999999999999999999999", "0.00", "0.000000e+00"),
        ("0e99999999999999999999", "0.00", "0.000000e+00"),
        ("0.000e+99999999999999999999", "0.00", "0.000000e+00"),
        ("1e-18446744073709551617", "0.00", "0.000000e+00"),   # would wrap to 1e-1
        ("1e-18446744073709551615", "0.00", "0.000000e+00"),   # negated, would wrap to 1e1
        ("1e-9223372036854775809", "0.00", "0.000000e+00"),
        ("1e-4294967295", "0.00", "0.000000e+00"),
        ("1e-000000000000000000000000002", "0.01", "1.000000e-02"),
        ("25e-0000000000000000000000000001", "2.50", "2.500000e+00"),
    ]

    # In every bound position: see OverflowAtEveryPosition.
    OVERFLOWING = ("1e99999999999999999999", "-1e99999999999999999999")

    # The count is an integer: its digits end at the "e".
    COUNTS = [("1e99999999999999999999", 1), ("2e-99999999999999999999", 2),
              ("-0e999999999999999999999", 0), ("3e18446744073709551617", 3)]

    def test_bounds(self):
        self.assertConstantXAndMass(self.CASES, seed=8086)

    def test_counts(self):
        for text, objects in self.COUNTS:
            args = make_args(text, WORKLOAD)
            with self.subTest(count=text):
                result = run_nubo(args, seed=8086)
                self.assertEqual((result.stderr, result.returncode), (b"", 0))
                self.assertEqual(result.stdout.count(b"\n"), objects)
                self.assertSameTable(result.stdout, oracle.expected_stdout(8086, args))


# ---------------------------------------------------------------------------
# Fatal arithmetic errors


class OverflowReports(NuboTestCase):
    def assertOverflow(self, args):
        result = run_nubo(args, seed=0)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, oracle.OVERFLOW_REPORT)
        self.assertEqual(result.returncode, 3)

    def test_other_overflowing_texts(self):
        texts = ["3.4028236e38", "-3.4028236e38", "1.8e308", "-1.8e308",
                 "1e99999", " +1e39x", "1" * 10000]
        for text in texts:
            with self.subTest(text=text[:24]):
                self.assertOverflow(make_args(3, with_range(WORKLOAD, 3, ("0", text))))

    def test_largest_single_is_no_overflow(self):
        args = make_args(2, with_range(WORKLOAD, 6, ("3.4028235e38", "-3.4028235e38")))
        self.assertRunMatchesOracle(args, 0)

    def test_overflow_comes_before_any_draw(self):
        cases = {
            "count zero": make_args(0, with_range([UNIT] * 7, 6, ("1", "1e39"))),
            "negative count": make_args(-4, with_range([UNIT] * 7, 0, ("1e39", "1"))),
            "earlier NaN": make_args(3, with_range(with_range([UNIT] * 7, 0, ("+NAN", "1")),
                                                   6, ("1", "1e39"))),
        }
        for name, args in cases.items():
            with self.subTest(case=name):
                self.assertOverflow(args)


# Where the 14 bounds stand on the command line; argument 1 is the count.
BOUND_POSITIONS = tuple(range(2, 16))


class OverflowAtEveryPosition(NuboTestCase):
    """A bound beyond single precision's range, in any bound position with
    the others 0 and 1, ends the run before anything is written: the
    Overflow report, status 3 and no output, on a pipe and in a file."""

    # (what, the overflowing texts, the positions each is put in, seed)
    CASES = [
        ("beyond the largest single", ("1e39", "-1e39", "1e400"), BOUND_POSITIONS, 0),
        ("exponents of more digits than an integer holds", HugeExponents.OVERFLOWING,
         BOUND_POSITIONS, 8086),
        ("100,000 characters and more", LongArguments.OVERFLOWING, (2, 15), 606),
    ]

    def assertOverflowAt(self, position, text, seed):
        args = make_args(3, [UNIT] * 7)
        args[position - 1] = text
        if too_long_for_windows(args):
            self.skipTest("a Windows command line holds at most %d characters" % WINDOWS_COMMAND_LINE)
        expected = (b"", oracle.OVERFLOW_REPORT, 3)
        result = run_nubo(args, seed=seed)
        self.assertEqual((result.stdout, result.stderr, result.returncode), expected, "to a pipe")
        self.assertEqual(run_into_file(args, seed), expected, "to a file")

    def test_every_case(self):
        for what, texts, positions, seed in self.CASES:
            for text in texts:
                for position in positions:
                    with self.subTest(what, text=shown_text(text), length=len(text),
                                      position=position):
                        self.assertOverflowAt(position, text, seed)


class DomainReports(NuboTestCase):
    def assertDomain(self, args, seed, expected_stdout=None):
        result = run_nubo(args, seed=seed)
        out, err, status = oracle.run(seed, args)
        self.assertEqual((err, status), (oracle.DOMAIN_REPORT, 3))  # the model agrees
        if expected_stdout is not None:
            self.assertEqual(out, expected_stdout)
        self.assertEqual(result.stdout, out)
        self.assertEqual(result.stderr, oracle.DOMAIN_REPORT)
        self.assertEqual(result.returncode, 3)

    def test_infinite_x1_fails_at_first_column(self):
        args = make_args(2, with_range([UNIT] * 7, 0, ("0", "+INF")))
        self.assertDomain(args, 0, expected_stdout=b"")

    def test_nan_mass_writes_six_columns_first(self):
        args = make_args(2, with_range([UNIT] * 7, 6, ("+NAN", "1")))
        self.assertDomain(args, 0,
                          expected_stdout=b"0.00 \t 0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t")

    def test_each_column_each_bound(self):
        for column in range(7):
            for side in (0, 1):
                for text in ("+NAN", "-NAN", "+INF", "-INF"):
                    pair = (text, "1") if side == 0 else ("-1", text)
                    args = make_args(5, with_range(WORKLOAD, column, pair))
                    with self.subTest(column=column, side=side, text=text):
                        self.assertDomain(args, 4321)

    def test_other_special_texts(self):
        pairs = [("+INF", "+INF"), ("-INF", "-INF"), ("+INFINITY", "0"),
                 ("0", "-NANxyz"), ("  +NAN", "0"), ("+INF", "-INF")]
        for pair in pairs:
            args = make_args(3, with_range(WORKLOAD, 3, pair))
            with self.subTest(pair=pair):
                self.assertDomain(args, 99)

    def test_no_draw_no_error(self):
        for count in ("0", "-3", "abc"):
            args = make_args(count, with_range(WORKLOAD, 2, ("+NAN", "+INF")))
            with self.subTest(count=count):
                result = run_nubo(args, seed=0)
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (b"", b"", 0))


# The seed-0 first object when every range is 0 to 1, column by column, as
# the draw's definition gives it: the output that precedes an error in a
# later column of that object.
SEED0_UNIT_COLUMNS = (b"0.00 \t", b" 0.01 \t", b" 0.00 \t", b" 0.33 \t", b" 0.03 \t",
                      b" 0.35 \t", b" 2.100000e-01 \t4")


class BadBoundEveryPosition(NuboTestCase):
    """Each of the 14 bound positions holding an infinite or not-a-number
    bound: the Domain report, the status and exactly the output that
    precedes the report, on a pipe and in a file. (An overflowing bound in
    each position: OverflowAtEveryPosition.)"""

    TEXTS = ("+INF", "-INF", "+NAN", "-NAN")

    @staticmethod
    def expected(position):
        column = (position - 2) // 2
        return b"".join(SEED0_UNIT_COLUMNS[:column]), oracle.DOMAIN_REPORT, 3

    def test_every_position(self):
        for position in BOUND_POSITIONS:
            for text in self.TEXTS:
                args = make_args(2, [UNIT] * 7)
                args[position - 1] = text
                expected = self.expected(position)
                with self.subTest(position=position, text=text, to="pipe"):
                    result = run_nubo(args, seed=0)
                    self.assertEqual((result.stdout, result.stderr, result.returncode), expected)
                with self.subTest(position=position, text=text, to="file"):
                    self.assertEqual(run_into_file(args, 0), expected)

    def test_all_bounds_are_read_before_the_first_draw(self):
        # An overflow anywhere wins over a non-finite bound anywhere else,
        # even one whose column would be drawn first.
        for bad in range(2, 16):
            for overflow in (2, 15):
                if bad == overflow:
                    continue
                args = make_args(2, [UNIT] * 7)
                args[bad - 1] = "+NAN"
                args[overflow - 1] = "1e39"
                with self.subTest(nan=bad, overflow=overflow):
                    result = run_nubo(args, seed=0)
                    self.assertEqual((result.stdout, result.stderr, result.returncode),
                                     (b"", oracle.OVERFLOW_REPORT, 3))


# ---------------------------------------------------------------------------
# Ranges wider than the 15-bit grid


class WideRanges(NuboTestCase):
    def test_thousand_stays_inside(self):
        objects = 5000
        args = make_args(objects, [("0", "1000")] * 7)
        for seed in (0, 65535):
            with self.subTest(seed=seed):
                result = self.assertRunMatchesOracle(args, seed)
                values = []
                for line in result.stdout.splitlines(keepends=True):
                    values += [float(t) for t in split_columns(line)]
                self.assertEqual(len(values), 7 * objects)
                self.assertGreaterEqual(min(values), 0.0)
                self.assertLessEqual(max(values), 1000.0)
                self.assertGreater(max(values), 990.0)
                self.assertGreater(sum(v > 327.67 for v in values), 0.6 * len(values))

    def test_huge_widths_never_end_the_run(self):
        for pair in (("0", "1e17"), ("-1e19", "1e19"), ("-3.4e38", "3.4e38")):
            column = 6 if pair[1] == "3.4e38" else 2
            args = make_args(2000, with_range(WORKLOAD, column, pair))
            with self.subTest(pair=pair):
                result = run_nubo(args, seed=1)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout.count(b"\n"), 2000)
                self.assertSameTable(result.stdout, oracle.expected_stdout(1, args))


# ---------------------------------------------------------------------------
# Writing the output


@posix_only("POSIX devices, descriptors and SIGPIPE; test_windows_streams.py has Windows' own")
class OutputErrors(NuboTestCase):
    def run_to_full(self, args):
        with open("/dev/full", "wb") as full:
            return run_nubo(args, seed=0, stdout=full)

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_full_device(self):
        for count in (1, 5000):
            with self.subTest(count=count):
                result = self.run_to_full(make_args(count, WORKLOAD))
                self.assertEqual(result.stderr, WRITE_ERROR)
                self.assertEqual(result.returncode, 1)

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_full_device_with_nothing_to_write(self):
        result = self.run_to_full(make_args(0, WORKLOAD))
        self.assertEqual((result.stderr, result.returncode), (b"", 0))

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_other_outputs_to_a_full_device(self):
        # The usage text is checked like the table; a Domain error whose
        # partial line cannot be delivered reports both, and the arithmetic
        # error, which ended the run, gives the status.
        cases = [
            ("usage", [], WRITE_ERROR, 1),
            ("domain", make_args(1, with_range(WORKLOAD, 6, ("+NAN", "1"))),
             WRITE_ERROR + oracle.DOMAIN_REPORT, 3),
        ]
        for name, args, stderr, status in cases:
            with self.subTest(name):
                result = self.run_to_full(args)
                self.assertEqual((result.stderr, result.returncode), (stderr, status))

    def test_closed_standard_output(self):
        # The shell closes descriptor 1 before nubo starts, as ">&-" does. The
        # frozen clock opens no file, so nothing else takes the free descriptor.
        # Its preload is set for nubo alone: an i686 nubo started through its
        # loader has a library the shell itself cannot load.
        env = clock_env(0)
        env["NUBO_TEST_PRELOAD"] = env.pop("LD_PRELOAD", "")
        result = subprocess.run(["sh", "-c", 'LD_PRELOAD=$NUBO_TEST_PRELOAD exec "$0" "$@" >&-']
                                + nubo_argv(make_args(3, WORKLOAD)),
                                env=env, stdin=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual(result.stderr, b"nubo: write error: Bad file descriptor\n")
        self.assertEqual(result.returncode, 1)

    def test_ignored_sigpipe_is_a_write_error(self):
        def ignore_sigpipe():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        args = make_args(200000, WORKLOAD)
        with tempfile.TemporaryFile() as err:
            proc = subprocess.Popen(nubo_argv(args), env=clock_env(0), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=err, preexec_fn=ignore_sigpipe)
            proc.stdout.read(100)
            proc.stdout.close()
            status = proc.wait(timeout=TIMEOUT)
            err.seek(0)
            self.assertEqual(err.read(), b"nubo: write error: Broken pipe\n")
        self.assertEqual(status, 1)

    def test_head_ends_the_run_quietly(self):
        args = make_args(200000, WORKLOAD)

        def head(pipe):
            return subprocess.run(["head", "-n", "1"], stdin=pipe, stdout=subprocess.PIPE,
                                  timeout=TIMEOUT).stdout

        first_line, status, err = run_into_reader(args, 0, head)
        self.assertEqual(first_line, next(oracle.iter_lines(0, args)))
        self.assertEqual(status, -signal.SIGPIPE)
        self.assertEqual(err, b"")


def write_error(reason):
    return b"nubo: write error: " + reason + b"\n"


@posix_only("file size limits, SIGXFSZ, SIGPIPE and non-blocking pipes are POSIX's")
class TruncatedOutput(NuboTestCase):
    """Output cut short by the destination is never passed off as a whole
    table: the status is not 0 and what arrived is a prefix of the table."""

    OBJECTS = 10000  # about 600 KB, more than a pipe holds even when nubo widens it

    @classmethod
    def setUpClass(cls):
        cls.args = make_args(cls.OBJECTS, WORKLOAD)
        cls.table = oracle.expected_stdout(0, cls.args)

    def run_with_size_limit(self, args, limit, ignore_sigxfsz):
        """Runs nubo into a regular file no longer than `limit` bytes. Returns
        the file's contents, stderr and the status."""
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            if ignore_sigxfsz:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        with tempfile.TemporaryFile() as out:
            proc = subprocess.run(nubo_argv(args), env=clock_env(0), stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.PIPE,
                                  preexec_fn=limit_file_size, timeout=TIMEOUT)
            out.seek(0)
            return out.read(), proc.stderr, proc.returncode

    def test_file_size_limit(self):
        # A write that crosses the limit is cut short and the next one fails:
        # the limit one byte below the table's length catches a last write,
        # or the final flush, that goes unchecked.
        size = len(self.table)
        too_large = write_error(b"File too large")
        for limit in (0, 1, 4095, 4096, 4097, 65536, size - 1, size, size + 1):
            whole = limit >= size
            cases = [(True, (b"", 0) if whole else (too_large, 1)),
                     (False, (b"", 0) if whole else (b"", -signal.SIGXFSZ))]
            for ignored, (stderr, status) in cases:
                with self.subTest(limit=limit, sigxfsz="ignored" if ignored else "default"):
                    data, err, code = self.run_with_size_limit(self.args, limit, ignored)
                    self.assertEqual((err, code), (stderr, status))
                    self.assertEqual(data, self.table[:limit])

    def test_file_size_limit_on_other_outputs(self):
        domain_args = make_args(2, with_range([UNIT] * 7, 6, ("+NAN", "1")))
        partial_line = b"".join(SEED0_UNIT_COLUMNS[:6])
        too_large = write_error(b"File too large")
        cases = [
            ("usage", [], 100, USAGE[:100], too_large, 1),
            ("domain", domain_args, 10, partial_line[:10], too_large + oracle.DOMAIN_REPORT, 3),
            ("domain, room for the partial line", domain_args, len(partial_line),
             partial_line, oracle.DOMAIN_REPORT, 3),
        ]
        for name, args, limit, stdout, stderr, status in cases:
            with self.subTest(name):
                self.assertEqual(self.run_with_size_limit(args, limit, True),
                                 (stdout, stderr, status))

    def test_pipe_closed_before_the_run(self):
        # The reader is gone before the first write. With SIGPIPE at its
        # default the first write kills nubo quietly, even when it carries the
        # columns before a Domain error; ignored, the write fails and is
        # reported. Runs that write nothing are not affected.
        table = make_args(3, WORKLOAD)
        domain_late = make_args(3, with_range(WORKLOAD, 6, ("+NAN", "1")))
        domain_first = make_args(3, with_range(WORKLOAD, 0, ("0", "-INF")))
        overflow = make_args(3, with_range(WORKLOAD, 6, ("1", "1e39")))
        broken = write_error(b"Broken pipe")
        cases = [
            # name, arguments, (stderr, status) with SIGPIPE default, ignored
            ("table", table, (b"", -signal.SIGPIPE), (broken, 1)),
            ("usage", [], (b"", -signal.SIGPIPE), (broken, 1)),
            ("domain after six columns", domain_late, (b"", -signal.SIGPIPE),
             (broken + oracle.DOMAIN_REPORT, 3)),
            ("domain in the first column", domain_first, (oracle.DOMAIN_REPORT, 3),
             (oracle.DOMAIN_REPORT, 3)),
            ("overflow", overflow, (oracle.OVERFLOW_REPORT, 3), (oracle.OVERFLOW_REPORT, 3)),
            ("nothing to write", make_args(0, WORKLOAD), (b"", 0), (b"", 0)),
        ]

        def ignore_sigpipe():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        for name, args, default, ignored in cases:
            for disposition, expected, preexec in (("default", default, None),
                                                   ("ignored", ignored, ignore_sigpipe)):
                with self.subTest(name, sigpipe=disposition):
                    read_end, write_end = os.pipe()
                    os.close(read_end)
                    try:
                        result = subprocess.run(nubo_argv(args), env=clock_env(0),
                                                stdin=subprocess.DEVNULL, stdout=write_end,
                                                stderr=subprocess.PIPE, preexec_fn=preexec,
                                                timeout=TIMEOUT)
                    finally:
                        os.close(write_end)
                    self.assertEqual((result.stderr, result.returncode), expected)

    def test_reports_that_cannot_be_written(self):
        # When even the report cannot get out, the status still tells. The
        # frozen clock opens no file that could take a closed descriptor.
        table = make_args(3, WORKLOAD)
        cases = [
            ("table to a full device, stderr closed", ">/dev/full 2>&-", table, 1),
            ("table to a full device, stderr full", ">/dev/full 2>/dev/full", table, 1),
            ("usage to a full device, stderr closed", ">/dev/full 2>&-", [], 1),
            ("domain, stderr closed", "2>&-", make_args(3, with_range(WORKLOAD, 0, ("+NAN", "0"))), 3),
            ("overflow, stderr full", "2>/dev/full",
             make_args(3, with_range(WORKLOAD, 0, ("0", "1e39"))), 3),
        ]
        for name, redirections, args, status in cases:
            with self.subTest(name):
                result = subprocess.run(["sh", "-c", 'exec "$0" "$@" ' + redirections] + nubo_argv(args),
                                        env=clock_env(0), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, timeout=TIMEOUT)
                # Nothing reaches this pipe: the table goes to the full device
                # and the other runs end before their first column.
                self.assertEqual((result.stdout, result.returncode), (b"", status))


def one_processor():
    """A preexec_fn that keeps the child to the first processor it may use,
    where nubo writes from its one thread."""
    first = min(os.sched_getaffinity(0))
    return lambda: os.sched_setaffinity(0, {first})


@posix_only("a descriptor left non-blocking (O_NONBLOCK) and SIGPIPE are POSIX's")
class NonBlockingOutput(NuboTestCase):
    """A parent may hand nubo its end of a pipe with O_NONBLOCK set: a full
    pipe is then waited on, without spinning, until the reader drains it or
    goes away."""

    LATE = 0.3  # seconds the reader sleeps before its first read

    def start_into_nonblocking_pipe(self, args, preexec=None):
        """Starts nubo with stdout on a non-blocking pipe. Returns the process,
        the pipe's read end and a file that collects stderr."""
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        err = tempfile.TemporaryFile()
        try:
            proc = subprocess.Popen(nubo_argv(args), env=clock_env(4242), stdin=subprocess.DEVNULL,
                                    stdout=write_end, stderr=err, preexec_fn=preexec)
        finally:
            os.close(write_end)
        return proc, read_end, err

    @staticmethod
    def finish(proc, err):
        """Waits for proc; returns its status (negative for a signal), the
        processor time it used in seconds, and its stderr."""
        _, wait_status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(wait_status)
        err.seek(0)
        text = err.read()
        err.close()
        return proc.returncode, usage.ru_utime + usage.ru_stime, text

    def test_late_and_slow_reader_gets_the_whole_table(self):
        # 10 objects fit the pipe; 10^4 (600 KB) and 10^6 (62 MB) fill it
        # many times over, from the writer thread of a run on workers and
        # from the single thread of a run on one processor. The reader starts
        # late and then pauses now and then, so that nubo waits again and
        # again; what arrives must be the table of the same run into a file.
        for count in (10, 10 ** 4, 10 ** 6):
            args = make_args(count, WORKLOAD)
            with tempfile.TemporaryFile() as out:
                quiet = subprocess.run(nubo_argv(args), env=clock_env(4242), stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=subprocess.PIPE, timeout=TIMEOUT)
                self.assertEqual((quiet.stderr, quiet.returncode), (b"", 0))
                out.seek(0)
                expected = hashlib.sha256(out.read()).hexdigest(), out.tell()
            for processors, preexec in (("all", None), ("one", one_processor())):
                with self.subTest(count=count, processors=processors):
                    proc, read_end, err = self.start_into_nonblocking_pipe(args, preexec)
                    hashed, length = hashlib.sha256(), 0
                    try:
                        time.sleep(self.LATE)
                        for reads in itertools.count():
                            chunk = os.read(read_end, 65536)
                            if not chunk:
                                break
                            hashed.update(chunk)
                            length += len(chunk)
                            if reads % 64 == 0:
                                time.sleep(0.002)
                    finally:
                        os.close(read_end)
                        status, _, stderr = self.finish(proc, err)
                    self.assertEqual((stderr, status), (b"", 0))
                    self.assertEqual((hashed.hexdigest(), length), expected)

    def test_reader_that_goes_away_while_nubo_waits(self):
        # The reader never reads: nubo fills the pipe and waits, using no
        # processor time while it does, until the reader closes its end. Then
        # it ends as on any broken pipe: quietly by SIGPIPE, or, with SIGPIPE
        # ignored, with the write error and status 1.
        wait = 0.5
        args = make_args(10 ** 4, WORKLOAD)

        def ignore_sigpipe(also=None):
            def preexec():
                signal.signal(signal.SIGPIPE, signal.SIG_IGN)
                if also:
                    also()
            return preexec

        cases = [
            ("default", None, (b"", -signal.SIGPIPE)),
            ("ignored", ignore_sigpipe(), (write_error(b"Broken pipe"), 1)),
            ("ignored, one processor", ignore_sigpipe(one_processor()), (write_error(b"Broken pipe"), 1)),
        ]
        for name, preexec, expected in cases:
            with self.subTest(sigpipe=name):
                proc, read_end, err = self.start_into_nonblocking_pipe(args, preexec)
                try:
                    time.sleep(wait)
                    # Asked without reaping it, so that finish gets its usage.
                    still_waiting = os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None
                finally:
                    os.close(read_end)
                    status, cpu_seconds, stderr = self.finish(proc, err)
                self.assertTrue(still_waiting, "nubo ended before its reader went away")
                self.assertEqual((stderr, status), expected)
                if not EMULATOR:
                    # A writer that retried at once would spend the whole wait.
                    self.assertLess(cpu_seconds, wait / 2)

    def test_a_failed_wait_reports_its_own_error(self):
        # The wait itself can fail: with no descriptor allowed, Linux refuses
        # poll with EINVAL. The report names that failure, never the EAGAIN
        # that led to the wait, which is no error. The limit is lowered once
        # the first bytes have arrived, when nubo has started and opens no
        # more files; a read then wakes a nubo already asleep in poll, and it
        # fills the pipe and waits again. The read end stays open until nubo
        # has ended, so that no SIGPIPE can end it first.
        args = make_args(10 ** 4, WORKLOAD)
        for processors, preexec in (("all", None), ("one", one_processor())):
            with self.subTest(processors=processors):
                read_end, write_end = os.pipe()
                os.set_blocking(write_end, False)
                try:
                    try:
                        proc = subprocess.Popen(nubo_argv(args), env=leak_check_off(clock_env(4242)),
                                                stdin=subprocess.DEVNULL, stdout=write_end,
                                                stderr=subprocess.PIPE, preexec_fn=preexec)
                    finally:
                        os.close(write_end)
                    try:
                        deadline = time.monotonic() + TIMEOUT
                        while bytes_in_pipe(read_end) == 0 and time.monotonic() < deadline:
                            time.sleep(0.001)
                        forbid_descriptors(proc.pid)
                        arrived = os.read(read_end, 65536)
                        _, stderr = proc.communicate(timeout=TIMEOUT)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.wait()
                    arrived += os.read(read_end, 1 << 20)
                finally:
                    os.close(read_end)
                self.assertEqual((stderr, proc.returncode), (write_error(b"Invalid argument"), 1))
                self.assertEqual(arrived, oracle.expected_stdout(4242, args)[:len(arrived)])


@posix_only("SOCK_SEQPACKET, O_APPEND and processor affinity as Linux has them")
class WholeLineWrites(NuboTestCase):
    """Every write nubo makes ends at a line end, so that runs appending to
    one file never tear each other's lines."""

    def test_every_write_ends_at_a_line_end(self):
        # A socket that keeps each write as a record shows where the writes
        # end: from the buffer of one thread, from the workers' small blocks
        # gathered in that buffer (3000 objects make blocks that small where
        # eight workers run; on fewer processors the row takes another of
        # these paths), and from their large blocks cut into writes. What
        # arrives is the table written into a file.
        cases = [
            ("ten objects", 10, None),
            ("workers, small blocks", 3000, None),
            ("workers, large blocks", 10 ** 6, None),
            ("one thread", 10 ** 6, one_processor()),
        ]
        for name, count, preexec in cases:
            with self.subTest(name):
                args = make_args(count, WORKLOAD)
                table, err, status = run_into_file(args, 4242)
                self.assertEqual((err, status), (b"", 0))
                records, err, status = run_into_records(nubo_argv(args), clock_env(4242), preexec=preexec)
                self.assertEqual((err, status), (b"", 0))
                cut = [i for i, record in enumerate(records) if not record.endswith(b"\n")]
                self.assertEqual(cut, [], "writes that end mid-line, of %d" % len(records))
                self.assertTrue(b"".join(records) == table, "the writes do not make up the table")

    def test_concurrent_runs_appending_to_one_file(self):
        # Four runs at four seeds append to one file at once. Each write
        # lands whole, so the file is the four tables' lines interleaved:
        # walking it, every line is the next line of one run's own table,
        # and at the end every table is used up. A torn line is no run's.
        count = 10 ** 5 if EMULATOR else 10 ** 6
        seeds = (4242, 12345, 30000, 65535)
        args = make_args(count, WORKLOAD)
        with tempfile.TemporaryDirectory(prefix="nubo-append-") as tmp:
            tables = []
            for seed in seeds:
                tables.append(os.path.join(tmp, "%d.txt" % seed))
                with open(tables[-1], "wb") as out:
                    result = run_nubo(args, seed=seed, stdout=out)
                self.assertEqual((result.stderr, result.returncode), (b"", 0))
            together = os.path.join(tmp, "together.txt")
            with open(together, "ab") as out:
                runs = [subprocess.Popen(nubo_argv(args), env=clock_env(seed), stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=subprocess.PIPE) for seed in seeds]
                ends = [(run.communicate(timeout=TIMEOUT)[1], run.returncode) for run in runs]
            self.assertEqual(ends, [(b"", 0)] * len(seeds))
            own = [open(path, "rb") for path in tables]
            try:
                following = [next(lines, None) for lines in own]
                with open(together, "rb") as mixed:
                    for number, line in enumerate(mixed, start=1):
                        if line in following:
                            run = following.index(line)
                            following[run] = next(own[run], None)
                        else:
                            self.fail("line %d of the file is no run's next line: %r" % (number, line[:200]))
                self.assertEqual(following, [None] * len(seeds), "lines of a run are missing")
            finally:
                for lines in own:
                    lines.close()


# ---------------------------------------------------------------------------
# Tight limits


def _stream_digest(argv, env, preexec):
    """Runs argv with its stdout hashed as it arrives (a long run's table is
    tens of MB). Returns (sha256 hex digest, length, stderr, status)."""
    def digest(pipe):
        hashed, length = hashlib.sha256(), 0
        for chunk in iter(lambda: pipe.read(1 << 20), b""):
            hashed.update(chunk)
            length += len(chunk)
        return hashed.hexdigest(), length
    (hexdigest, length), status, err = run_argv_into_reader(argv, env, digest, preexec)
    return hexdigest, length, err, status


class TightLimits(NuboTestCase):
    """Limits a small container or a careful user sets change nothing but
    speed: the table is the one written without them and the status is 0,
    for a short run (direct) and a long one (tables and workers where they
    are allowed)."""

    COUNTS = (10, 10 ** 6)
    SEED = 4242
    NOBODY = 65534

    @classmethod
    def setUpClass(cls):
        if EMULATOR:
            raise unittest.SkipTest("under an emulator the limits would bind the emulator itself")
        # A copy of the program and the clock library that any user may run,
        # for the limit on processes, which binds only an unprivileged one.
        cls.tmp = tempfile.mkdtemp(prefix="nubo-limits-")
        os.chmod(cls.tmp, 0o755)
        cls.nubo = os.path.join(cls.tmp, "nubo")
        cls.clock_lib = os.path.join(cls.tmp, os.path.basename(CLOCK_LIB))
        shutil.copy(NUBO, cls.nubo)
        shutil.copy(CLOCK_LIB, cls.clock_lib)
        for path in (cls.nubo, cls.clock_lib):
            os.chmod(path, 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def small_env(self, seed):
        """An environment of a few bytes, since it goes on the stack, whose
        limit is one of those tested; the clock frozen at seed, or the real
        one for None."""
        env = {"LC_ALL": "C"}
        env.update((name, value) for name, value in os.environ.items() if name.endswith("SAN_OPTIONS"))
        if "ASAN_OPTIONS" in env:
            # The leak check runs in a thread of its own, which one of these
            # limits refuses; the rest of the suite checks for leaks.
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        if seed is not None:
            env["LD_PRELOAD"] = self.clock_lib
            env["NUBO_FROZEN_CLOCK"] = "%d" % seed_reading(seed)
        return env

    def run_table(self, count, preexec=None, seed=SEED):
        return _stream_digest([self.nubo] + make_args(count, WORKLOAD), self.small_env(seed), preexec)

    @staticmethod
    def limit(resource_id, value):
        return lambda: resource.setrlimit(resource_id, (value, value))

    def no_second_thread(self):
        def preexec():
            # Root's limit on processes is not enforced, so the run goes to
            # nobody first; the limit is set after, so that the exec itself
            # is not refused.
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(self.NOBODY)
                os.setuid(self.NOBODY)
            resource.setrlimit(resource.RLIMIT_NPROC, (0, 0))
        return preexec

    def smallest_address_space(self):
        """The smallest address-space limit, to a page, under which the
        dynamic loader still starts nubo with the frozen clock: the usage
        text is written."""
        low, high = 1 << 20, 1 << 30
        self.assertEqual(self.address_space_run(high)[3], 0)
        while high - low > 4096:
            middle = (low + high) // 2 // 4096 * 4096
            result = self.address_space_run(middle)
            if result[3] == 0 and result[1] == len(USAGE):
                high = middle
            else:
                low = middle
        return high

    def address_space_run(self, limit):
        """The usage run under an address-space limit of `limit` bytes."""
        return _stream_digest([self.nubo], self.small_env(self.SEED), self.limit(resource.RLIMIT_AS, limit))

    def test_limits_change_nothing_but_speed(self):
        first_processor = min(os.sched_getaffinity(0))
        cases = [
            ("no second thread (RLIMIT_NPROC 0, unprivileged)", self.no_second_thread()),
            ("the smallest address space the loader allows", None),
            ("one processor (taskset -c %d)" % first_processor,
             lambda: os.sched_setaffinity(0, {first_processor})),
        ]
        # A sanitizer reserves terabytes of address space for its shadow
        # memory, so a sanitized build cannot run under any such limit.
        if os.environ.get("NUBO_SANITIZED"):
            cases = [case for case in cases if case[1] is not None]
        else:
            address_space = self.smallest_address_space()
        for count in self.COUNTS:
            expected = self.run_table(count)
            self.assertEqual((expected[2], expected[3]), (b"", 0))
            for name, preexec in cases:
                if preexec is None:
                    preexec = self.limit(resource.RLIMIT_AS, address_space)
                    name += " (%d KiB)" % (address_space // 1024)
                with self.subTest(name, count=count):
                    self.assertEqual(self.run_table(count, preexec), expected)

    def test_small_stack(self):
        # The dynamic loader alone needs most of 16 KiB once it maps a
        # preloaded library, and the kernel moves the stack top by up to
        # 8 KiB at random, so a run with the frozen clock may die before
        # nubo's first instruction. These runs keep the real clock: the
        # table must then be the one of a second read around the run.
        # A sanitizer's interceptors run on the caller's stack too, and its
        # one for starting a thread needs more than 16 KiB of it.
        sizes = (48, 64) if os.environ.get("NUBO_SANITIZED") else (16, 24, 48)
        for count in self.COUNTS:
            for kib in sizes:
                with self.subTest(stack_kib=kib, count=count):
                    before = int(time.time())
                    result = self.run_table(count, self.limit(resource.RLIMIT_STACK, kib * 1024), seed=None)
                    after = int(time.time())
                    self.assertEqual((result[2], result[3]), (b"", 0))
                    tables = [self.run_table(count, seed=reading & 0xFFFF)
                              for reading in readings_around(before, after)]
                    self.assertIn(result, tables)


class StackFloor(NuboTestCase):
    """nubo needs no more stack than a C program that does nothing: at the
    smallest stack limit at which that program starts every time, with the
    same arguments and an environment of 4 KB, nubo writes the right table
    every time, for a short run and a long one. The arguments, the
    environment and the loader's own work count against the limit; the
    kernel also moves the stack's start down by up to a few KiB at random,
    so each limit is tried many times."""

    RUNS = 300
    ENVIRONMENT = {"PAD": "x" * 4000}
    SHORT, LONG = 10, 10 ** 7
    LONG_TABLES = 2     # long runs whose table is compared; the rest only end well
    AT_ONCE = 4         # long runs started side by side
    SANITIZER_STACK = 64 * 1024  # what a sanitizer's runtime needs besides

    @classmethod
    def setUpClass(cls):
        if EMULATOR:
            raise unittest.SkipTest("under an emulator the limit would bind the emulator itself")
        if EMPTY_PROGRAM is None:
            raise AssertionError("give the empty C program (target nubo_test_empty_program) "
                                 "with --empty-program PATH")
        # Both programs under the same name in folders of the same length,
        # since the kernel puts the name on the stack too.
        cls.tmp = tempfile.mkdtemp(prefix="nubo-floor-")
        cls.nubo = os.path.join(cls.tmp, "a", "nubo")
        cls.empty = os.path.join(cls.tmp, "b", "nubo")
        for source, copy in ((NUBO, cls.nubo), (EMPTY_PROGRAM, cls.empty)):
            os.mkdir(os.path.dirname(copy))
            shutil.copy(source, copy)
        cls.env = dict(cls.ENVIRONMENT)
        cls.env.update((name, value) for name, value in os.environ.items() if name.endswith("SAN_OPTIONS"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @staticmethod
    def stack_limit(size):
        def preexec():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_STACK, (size, size))
        return preexec

    def starts_every_time(self, argv, size):
        for _ in range(self.RUNS):
            result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, preexec_fn=self.stack_limit(size), timeout=TIMEOUT)
            if result.returncode != 0:
                return False
        return True

    def floor(self, args):
        """The smallest limit, in pages, at which the empty program with
        args starts RUNS times of RUNS."""
        page = os.sysconf("SC_PAGE_SIZE")
        for size in range(2 * page, 1024 * 1024, page):
            if self.starts_every_time([self.empty] + args, size):
                return size
        self.fail("the empty program does not start under a 1 MiB stack")

    def frozen_table(self, count, reading, cache):
        """The digest and length of the table of a run at clock reading,
        made under the default limit."""
        if reading not in cache:
            env = clock_env(seed=reading & 0xFFFF)
            digest, length, err, status = _stream_digest(nubo_argv(make_args(count, WORKLOAD)), env, None)
            self.assertEqual((err, status), (b"", 0))
            cache[reading] = digest, length
        return cache[reading]

    def assertRightTable(self, count, size, cache):
        """One run with the real clock under the limit: its table is the one
        of a second read around it."""
        before = int(time.time())
        digest, length, err, status = _stream_digest([self.nubo] + make_args(count, WORKLOAD), self.env,
                                                     self.stack_limit(size))
        after = int(time.time())
        self.assertEqual((err, status), (b"", 0))
        self.assertIn((digest, length), [self.frozen_table(count, reading, cache)
                                         for reading in readings_around(before, after)])

    def test_nubo_runs_at_the_floor_of_an_empty_program(self):
        size = self.floor(make_args(self.SHORT, WORKLOAD))
        long_runs = self.RUNS
        if os.environ.get("NUBO_SANITIZED"):
            # The sanitizer's runtime starts on the same stack, and a long
            # run takes it seconds: the floor is not the empty program's.
            size += self.SANITIZER_STACK
            long_runs = self.RUNS // 10
        with self.subTest(count=self.SHORT, stack=size):
            tables = {}
            for _ in range(self.RUNS):
                self.assertRightTable(self.SHORT, size, tables)
        with self.subTest(count=self.LONG, stack=size, runs=long_runs):
            tables = {}
            for _ in range(self.LONG_TABLES):
                self.assertRightTable(self.LONG, size, tables)
            # The rest to /dev/null, a few at a time: a run that the limit
            # breaks ends by a signal, never with status 0.
            argv = [self.nubo] + make_args(self.LONG, WORKLOAD)
            statuses = []
            for first in range(self.LONG_TABLES, long_runs, self.AT_ONCE):
                runs = [subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE, preexec_fn=self.stack_limit(size))
                        for _ in range(min(self.AT_ONCE, long_runs - first))]
                statuses += [(run.communicate(timeout=TIMEOUT)[1], run.returncode) for run in runs]
            self.assertEqual(statuses, [(b"", 0)] * (long_runs - self.LONG_TABLES))


class MemoryPeak(NuboTestCase):
    """The peak resident memory of a long run stays within the bounds the
    README and the manual page state: 3 MiB on one processor, as taskset -c 0
    gives it, and 8 MiB on any number."""

    ONE_PROCESSOR_KIB = 3 * 1024
    ANY_PROCESSORS_KIB = 8 * 1024
    COUNT = 10 ** 7

    def peak(self, preexec):
        proc = subprocess.Popen(nubo_argv(make_args(self.COUNT, WORKLOAD)), env=clock_env(4242),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                preexec_fn=preexec)
        try:
            peak = high_water_mark(proc.pid, 0.001)
        finally:
            _, err = proc.communicate(timeout=TIMEOUT)
        self.assertEqual((err, proc.returncode), (b"", 0))
        return peak

    def test_long_run_peaks(self):
        if EMULATOR:
            self.skipTest("under an emulator the memory measured would be the emulator's")
        first = min(os.sched_getaffinity(0))
        # A build of the portable fallbacks counts the machine's processors,
        # not those the affinity mask allows, and so starts workers anyway.
        one = self.ANY_PROCESSORS_KIB if os.environ.get("NUBO_PORTABLE_FALLBACKS") else self.ONE_PROCESSOR_KIB
        cases = [("one processor", lambda: os.sched_setaffinity(0, {first}), one),
                 ("every processor", None, self.ANY_PROCESSORS_KIB)]
        for name, preexec, bound in cases:
            with self.subTest(name):
                peak = self.peak(preexec)
                # A sanitizer's shadow memory and allocator are its own.
                if not os.environ.get("NUBO_SANITIZED"):
                    self.assertLessEqual(peak, bound)


# ---------------------------------------------------------------------------
# Locale


class ForeignLocale(NuboTestCase):
    LOCALE = "de_DE.UTF-8"

    @classmethod
    def setUpClass(cls):
        # Build the locale privately when the system lacks it, so the check
        # does not depend on what the machine happens to have installed.
        cls.locpath = None
        cls.tmp = None
        if not cls._locale_works({}) and shutil.which("localedef"):
            cls.tmp = tempfile.mkdtemp(prefix="nubo-locale-")
            subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                            os.path.join(cls.tmp, cls.LOCALE)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=TIMEOUT)
            if cls._locale_works({"LOCPATH": cls.tmp}):
                cls.locpath = cls.tmp
        cls.available = cls.locpath is not None or cls._locale_works({})

    @classmethod
    def tearDownClass(cls):
        if cls.tmp:
            shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def _locale_works(cls, extra):
        """True when a C program in this environment would get a decimal
        comma from the locale."""
        env = base_env()
        env.update(extra)
        env["LC_ALL"] = cls.LOCALE
        probe = ("import locale; locale.setlocale(locale.LC_ALL, '');"
                 "print(locale.localeconv()['decimal_point'])")
        result = subprocess.run([sys.executable, "-c", probe], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                timeout=TIMEOUT)
        return result.returncode == 0 and result.stdout.strip() == b","

    def test_same_bytes_as_c_locale(self):
        if not self.available:
            self.skipTest("locale %s cannot be made available" % self.LOCALE)
        # "2,5" would read as 2.5 and "6.875" as 6 if the conversions used the
        # locale; the fractional output would get commas.
        args = make_args(100, [("0", "2.5"), ("2,5", "7"), ("6.875", "7.125"),
                               ("-1.5", "1.5"), ("0.1", "0.1"), ("-10", "10"),
                               ("1.5", "2.5e3")])
        reference = run_nubo(args, seed=2718)
        self.assertEqual(reference.returncode, 0)
        self.assertSameTable(reference.stdout, oracle.expected_stdout(2718, args))
        for variable in ("LC_ALL", "LC_NUMERIC", "LANG"):
            env = clock_env(2718)
            del env["LC_ALL"]
            env[variable] = self.LOCALE
            if self.locpath:
                env["LOCPATH"] = self.locpath
            with self.subTest(variable=variable):
                result = run_nubo(args, env=env)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)
                self.assertSameTable(result.stdout, reference.stdout)


# ---------------------------------------------------------------------------


def _configure():
    global NUBO, CLOCK_LIB, EMPTY_PROGRAM, EMULATOR, WINDOWS
    NUBO = _take_option("--nubo") or os.environ.get("NUBO")
    CLOCK_LIB = _take_option("--clock-lib")
    EMPTY_PROGRAM = _take_option("--empty-program")
    EMULATOR = [part for part in (_take_option("--emulator") or "").split(";") if part]
    # A runner written in Python starts with this interpreter rather than
    # whatever its #! line finds on PATH (a version manager's shim, say).
    if EMULATOR and EMULATOR[0].endswith(".py"):
        EMULATOR = [sys.executable] + EMULATOR
    if not NUBO or not os.access(NUBO, os.X_OK):
        sys.exit("test_cli.py: give the executable with --nubo PATH (got %r)" % NUBO)
    if not CLOCK_LIB or not os.path.isfile(CLOCK_LIB):
        sys.exit("test_cli.py: give the frozen clock library (target nubo_frozen_clock) "
                 "with --clock-lib PATH (got %r)" % CLOCK_LIB)
    if EMPTY_PROGRAM is not None and not os.access(EMPTY_PROGRAM, os.X_OK):
        sys.exit("test_cli.py: the empty C program %r is not an executable" % EMPTY_PROGRAM)
    NUBO = os.path.abspath(NUBO)
    CLOCK_LIB = os.path.abspath(CLOCK_LIB)
    if EMPTY_PROGRAM is not None:
        EMPTY_PROGRAM = os.path.abspath(EMPTY_PROGRAM)
    WINDOWS = NUBO.lower().endswith(".exe")


if __name__ == "__main__":
    _configure()
    unittest.main()
