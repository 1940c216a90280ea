#!/usr/bin/env python3
"""End-to-end tests of nubo-seed against nubo itself.

Usage: python3 test_seed.py --nubo PATH/TO/nubo --nubo-seed PATH/TO/nubo-seed
                           --clock-lib PATH/TO/libnubo_frozen_clock.so
                           [--emulator 'qemu-ARCH;-L;/usr/ARCH-linux-gnu'] [unittest options]

nubo is run with the build's frozen clock at a reading with the wanted seed;
`nubo-seed table SEED` must write its bytes, its error reports and its exit
status, and `nubo-seed of` must find that seed from nubo's table. Which other
seeds write the same lines is checked by running nubo at them, and, for all
65536 seeds, against oracle.py, the exact model of the program. Dates come
from Python's own calendar, shell words from shlex and /bin/sh.
"""

import datetime
import decimal
import fractions
import math
import os
import random
import re
import resource
import shlex
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# How nubo is run, shared with the benchmarks.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import oracle  # noqa: E402
from argument_sets import (EQUAL_RANGES, FRACTIONAL_RANGES, NARROW_RANGES,  # noqa: E402
                           REVERSED_RANGES, WORKLOAD_RANGES)
from nubo_runs import (base_env, bytes_in_pipe, forbid_descriptors, frozen_clock_env,  # noqa: E402
                       is_qemu, leak_check_off, make_args, nubo_command, run_into_records, seed_reading,
                       with_range)

NUBO = None
NUBO_SEED = None
CLOCK_LIB = None
EMULATOR = []

TIMEOUT = 120
SEED_COUNT = 65536

USAGE = (
    b"nubo-seed: which seed made a table of nubo's, the table of any seed, seeds\n"
    b"whose tables share no draw, and what nubo reads in its arguments\n"
    b"Usage: nubo-seed of FILE NOBJ x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1\n"
    b"       nubo-seed table SEED NOBJ x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1\n"
    b"       nubo-seed read NOBJ x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1\n"
    b"       nubo-seed apart K NOBJ\n"
    b"       nubo-seed overlap S T NOBJ\n"
    b"  of     prints each seed (0 to 65535) whose table with these arguments\n"
    b"         begins with every whole line of FILE (- for standard input): the\n"
    b"         seed, a clock reading with that seed, the faketime command that\n"
    b"         makes nubo write the table again, and after a # the nubo-seed\n"
    b"         table command that writes it without faketime\n"
    b"  table  writes the table of SEED with these arguments, byte for byte what\n"
    b"         nubo writes at a clock reading whose low 16 bits are SEED\n"
    b"  read   shows what nubo does with these arguments: the count, each bound\n"
    b"         as stored, the values of each column, and every argument that is\n"
    b"         not read in full\n"
    b"  apart  prints K seeds whose tables of NOBJ objects pairwise share no\n"
    b"         draw, each with its position on the generator's cycle of 2^31\n"
    b"         draws; status 1 and the largest such K when K is more\n"
    b"  overlap\n"
    b"         says how many draws the tables of NOBJ objects of seeds S and T\n"
    b"         share, and where one begins inside the other; status 1 if any\n"
    b"NOBJ x0 ... m1 are nubo's fifteen arguments, read as nubo reads them.\n"
    b"Exit status: 0 found, written, read in full with a table nubo writes,\n"
    b"listed, or none shared; 1 the answer is no: no seed matches, an argument\n"
    b"not read in full or no table in full, too few seeds, or draws shared;\n"
    b"2 a bad SEED, S, T, K or FILE; 3 nubo's arithmetic error; 4 a write\n"
    b"error; 5 no memory to work in.\n"
)

# nubo-seed's exit statuses.
FOUND, NO, BAD_INPUT, FLOAT_ERROR, WRITE_ERROR, NO_MEMORY = 0, 1, 2, 3, 4, 5

UNIT = ("0", "1")
WORKLOAD = WORKLOAD_RANGES

# The grid's classes of ranges, each as the seven ranges of a command line.
ARGUMENT_SETS = {
    "workload": WORKLOAD,
    "narrow": NARROW_RANGES,
    "wide": [("0", "1000"), ("-1e6", "1e6"), ("0", "1e17"), ("0", "327.68"),
             ("1e18", "9e18"), ("-9e18", "-1e18"), ("0", "1e30")],
    "reversed": REVERSED_RANGES,
    "equal": EQUAL_RANGES,
    "fractional": FRACTIONAL_RANGES,
    "exponent masses": with_range(WORKLOAD, 6, ("1e-30", "1e30")),
    "tiny masses": with_range([UNIT] * 7, 6, ("1e-5", "1e-4")),
    "huge masses": with_range(WORKLOAD, 6, ("99999", "100001")),
    "domain": with_range(WORKLOAD, 4, ("0", "+INF")),
    "domain in the mass": with_range(WORKLOAD, 6, ("+NAN", "1")),
    "overflow": with_range(WORKLOAD, 2, ("1e39", "1")),
}
FAILING_SETS = {"domain", "domain in the mass", "overflow"}

# Seeds 0, 1 and the last, and a few drawn afresh each run (they are part
# of each failure's description).
RANDOM_SEEDS = tuple(random.sample(range(2, SEED_COUNT - 1), 3))
SEEDS = (0, 1, SEED_COUNT - 1) + RANDOM_SEEDS
# Under qemu-user, where each search takes a tenth of a second, fewer.
EMULATED_SEEDS = (0, SEED_COUNT - 1) + RANDOM_SEEDS[:1]

COUNTS = (0, 1, 3, 2000, 10 ** 6)
# Under qemu-user a run of 10^6 objects takes seconds, not milliseconds.
EMULATED_COUNTS = (0, 1, 3, 2000, 10 ** 5)

# How many printed seeds are run through nubo to check that they write the
# same lines, and how many unprinted ones to check that they do not.
CHECKED_MATCHES = 12
CHECKED_OTHERS = 12
# Under qemu-user every run of nubo costs tens of milliseconds.
EMULATED_CHECKED = 3


# ---------------------------------------------------------------------------
# Running the programs


def _run(argv, executable, env, stdin_bytes=None, stdout=subprocess.PIPE):
    return subprocess.run(argv, executable=None if EMULATOR else executable, env=env,
                          input=stdin_bytes,
                          stdin=None if stdin_bytes is not None else subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT)


def run_nubo(args, seed, stdout=subprocess.PIPE):
    env = frozen_clock_env(CLOCK_LIB, seed, emulated=is_qemu(EMULATOR))
    return _run(nubo_command(NUBO, args, EMULATOR), NUBO, env, stdout=stdout)


def run_seed(args, stdin_bytes=None, stdout=subprocess.PIPE, env=None):
    """nubo-seed with `args`, under a clock frozen at a reading of seed 4242,
    so that a nubo-seed that read the clock would show it."""
    if env is None:
        env = frozen_clock_env(CLOCK_LIB, 4242, emulated=is_qemu(EMULATOR))
    return _run(nubo_command(NUBO_SEED, args, EMULATOR), NUBO_SEED, env, stdin_bytes, stdout)


def outcome(result):
    return result.stdout, result.stderr, result.returncode


def utc_text(reading):
    """faketime's absolute form of a reading, from Python's calendar."""
    moment = datetime.datetime.fromtimestamp(reading, tz=datetime.timezone.utc)
    return moment.strftime("%Y-%m-%d %H:%M:%S")


def whole_lines(table, n):
    """The first n lines of table, each with its line feed."""
    return b"".join(table.splitlines(keepends=True)[:n])


# ---------------------------------------------------------------------------
# The model's view: which seeds write given lines


def oracle_seeds_writing(args, lines):
    """Every seed whose table, as oracle.py models it, begins with `lines`
    (a list of byte strings with their line feeds), compared column by
    column so that most seeds are dropped at their first value."""
    request = oracle.Request(args)
    if len(lines) > max(0, request.count):
        return []
    expected = [line.decode("ascii") for line in lines]
    seeds = []
    for seed in range(SEED_COUNT):
        outputs = oracle.lcg_outputs(seed)
        ok = True
        for text in expected:
            at = 0
            for q, model in enumerate(request.ranges):
                piece = oracle.format_column(q, model.draw(next(outputs)))
                if not text.startswith(piece, at):
                    ok = False
                    break
                at += len(piece)
            if not ok or text[at:] != "\n":
                ok = False
                break
        if ok:
            seeds.append(seed)
    return seeds


def oracle_lines_to_tell_apart(args, seeds, start, limit):
    """The smallest number of lines after which the model's tables of
    `seeds`, which agree in their first `start` lines, differ pairwise; None
    when they do not within `limit` lines."""
    tables = {seed: oracle.iter_lines(seed, args, limit) for seed in seeds}
    prefixes = {seed: b"".join(next(tables[seed]) for _ in range(start)) for seed in seeds}
    for n in range(start, limit):
        if len(set(prefixes.values())) == len(seeds):
            return n
        for seed in seeds:
            prefixes[seed] += next(tables[seed])
    return limit if len(set(prefixes.values())) == len(seeds) else None


class SeedTestCase(unittest.TestCase):
    maxDiff = 4000

    def assertSameOutcome(self, actual, expected):
        """Equal stdout, stderr and status, a long stdout compared by its
        first differing line."""
        if actual[0] != expected[0]:
            a_lines, e_lines = actual[0].split(b"\n"), expected[0].split(b"\n")
            for n, (a, e) in enumerate(zip(a_lines, e_lines)):
                self.assertEqual(a, e, "first difference at line %d" % (n + 1))
            self.assertEqual(len(a_lines), len(e_lines), "different number of lines")
        self.assertEqual(actual[1:], expected[1:])

    def assertSeedLines(self, stdout, args):
        """Every line of `of`'s output is a seed, a reading with that seed
        and the faketime command line that reproduces the table with args;
        returns the seeds."""
        seeds = []
        for line in stdout.decode("ascii").splitlines():
            words = line.split(" ", 2)
            self.assertEqual(len(words), 3, line)
            seed, reading = int(words[0]), int(words[1])
            self.assertEqual(words[0], str(seed))
            self.assertIn(seed, range(SEED_COUNT))
            self.assertEqual(reading, seed_reading(seed))
            self.assertEqual(reading % SEED_COUNT, seed)
            # The faketime command, then after a shell comment's "#" the
            # nubo-seed table command; shlex keeps "#" a word of its own.
            self.assertEqual(shlex.split(words[2]),
                             ["TZ=UTC", "faketime", "-f", utc_text(reading), "nubo"] + list(args)
                             + ["#", "nubo-seed", "table", str(seed)] + list(args))
            seeds.append(seed)
        self.assertEqual(seeds, sorted(set(seeds)), "seeds in ascending order, each once")
        return seeds


# ---------------------------------------------------------------------------
# table SEED: nubo's bytes


class TableIsNubo(SeedTestCase):
    def test_table_equals_nubo(self):
        for name, ranges in ARGUMENT_SETS.items():
            for count in EMULATED_COUNTS if EMULATOR else COUNTS:
                args = make_args(count, ranges)
                for seed in SEEDS:
                    with self.subTest(set=name, count=count, seed=seed):
                        expected = outcome(run_nubo(args, seed))
                        if name not in FAILING_SETS and count > 0:
                            self.assertEqual(expected[2], 0)
                            self.assertEqual(expected[0].count(b"\n"), count)
                        self.assertSameOutcome(outcome(run_seed(["table", str(seed)] + args)), expected)

    def test_leading_zeros_and_the_table_of_the_next_seeds(self):
        args = make_args(40, [UNIT] * 7)
        for text, seed in (("00042", 42), ("0", 0), ("65535", 65535), ("000000", 0)):
            with self.subTest(text=text):
                self.assertSameOutcome(outcome(run_seed(["table", text] + args)),
                                       outcome(run_nubo(args, seed)))

    def test_more_objects_extend_the_table(self):
        for seed in (0, 9999):
            short = run_seed(["table", str(seed)] + make_args(10, WORKLOAD)).stdout
            long_ = run_seed(["table", str(seed)] + make_args(5000, WORKLOAD)).stdout
            with self.subTest(seed=seed):
                self.assertEqual(short.count(b"\n"), 10)
                self.assertTrue(long_.startswith(short))

    def test_write_error_is_nubo_s_with_nubo_seed_s_status(self):
        args = make_args(100, WORKLOAD)
        with open("/dev/full", "wb") as full:
            expected = outcome(run_nubo(args, 7, stdout=full))
            got = outcome(run_seed(["table", "7"] + args, stdout=full))
        self.assertEqual(expected[1:], (b"nubo: write error: No space left on device\n", 1))
        self.assertEqual(got, expected[:2] + (WRITE_ERROR,))

    def test_bad_seed(self):
        args = make_args(3, WORKLOAD)
        cases = ["65536", "-1", "+1", "1.0", "", "abc", "0x10", " 1", "1 ", "99999999999999999999",
                 "1e3", "\u00b9".encode().decode("latin-1")]
        for text in cases:
            with self.subTest(text=text):
                result = run_seed(["table", text] + args)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.startswith(
                    b"nubo-seed: SEED must be a whole number from 0 to 65535, not "), result.stderr)
                self.assertEqual(result.stderr.count(b"\n"), 1)
                self.assertTrue(result.stderr.endswith(b"\n"))

    def test_bad_seed_is_reported_before_the_bounds_are_read(self):
        result = run_seed(["table", "70000"] + make_args(3, with_range(WORKLOAD, 0, ("1e39", "0"))))
        self.assertEqual(result.returncode, 2)
        self.assertNotIn(b"Overflow", result.stderr)

    def test_control_characters_in_a_bad_seed_are_not_echoed(self):
        result = run_seed(["table", "1\x1b[2J'"] + make_args(1, WORKLOAD))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr,
                         b"nubo-seed: SEED must be a whole number from 0 to 65535, not '1?[2J'\\'''\n")


# ---------------------------------------------------------------------------
# of FILE: nubo's own tables


class OfFindsTheSeed(SeedTestCase):
    def assertFindsSeed(self, args, seed, table, n):
        """`of` on the first n lines of nubo's table at seed lists seed, and
        every other seed it lists writes those lines too, while a sample of
        those it does not list writes other lines."""
        lines = whole_lines(table, n)
        result = run_seed(["of", "-"] + args, stdin_bytes=lines)
        self.assertEqual(result.returncode, 0, result.stderr)
        seeds = self.assertSeedLines(result.stdout, args)
        self.assertIn(seed, seeds)
        if len(seeds) == 1:
            self.assertEqual(result.stderr, b"")
        else:
            self.assertEqual(result.stderr.count(b"\n"), 1)
            self.assertTrue(result.stderr.startswith(b"nubo-seed: %d seeds write " % len(seeds)),
                            result.stderr)
        checked_matches, checked_others = ((EMULATED_CHECKED, EMULATED_CHECKED) if EMULATOR
                                           else (CHECKED_MATCHES, CHECKED_OTHERS))
        for other in random.sample(seeds, min(len(seeds), checked_matches)):
            self.assertEqual(whole_lines(run_nubo(args, other).stdout, n), lines, "seed %d" % other)
        unlisted = sorted(set(range(SEED_COUNT)) - set(seeds))
        for other in random.sample(unlisted, min(len(unlisted), checked_others)):
            self.assertNotEqual(whole_lines(run_nubo(args, other).stdout, n), lines, "seed %d" % other)
        return seeds

    def test_of_nubo_s_tables(self):
        for name, ranges in ARGUMENT_SETS.items():
            if name in FAILING_SETS:
                continue
            args = make_args(5, ranges)
            for seed in EMULATED_SEEDS if EMULATOR else SEEDS:
                table = run_nubo(args, seed).stdout
                for n in (1, 2, 5):
                    with self.subTest(set=name, seed=seed, lines=n):
                        seeds = self.assertFindsSeed(args, seed, table, n)
                        if name == "equal":
                            self.assertEqual(len(seeds), SEED_COUNT)
                        if name in ("workload", "wide", "fractional") and n >= 2:
                            self.assertEqual(seeds, [seed])

    def test_file_and_standard_input_agree(self):
        args = make_args(4, WORKLOAD)
        table = run_nubo(args, 31337).stdout
        with tempfile.NamedTemporaryFile() as file:
            file.write(table)
            file.flush()
            from_file = outcome(run_seed(["of", file.name] + args))
        self.assertEqual(from_file, outcome(run_seed(["of", "-"] + args, stdin_bytes=table)))
        self.assertEqual(self.assertSeedLines(from_file[0], args), [31337])

    def test_a_million_lines_in_constant_memory(self):
        args = make_args(10 ** 6, WORKLOAD)
        with tempfile.TemporaryFile() as table:
            self.assertEqual(run_nubo(args, 12345, stdout=table).returncode, 0)
            table.seek(0)
            result = subprocess.run(nubo_command(NUBO_SEED, ["of", "-"] + args, EMULATOR),
                                    executable=None if EMULATOR else NUBO_SEED, env=base_env(),
                                    stdin=table, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    timeout=TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.assertSeedLines(result.stdout, args), [12345])
        self.assertEqual(result.stderr, b"")

    def test_all_seeds_against_the_model(self):
        """The whole list, every one of the 65536 seeds, as the model has it."""
        cases = [
            ("workload, 1 line", make_args(3, WORKLOAD), 1),
            ("two hundredths everywhere, 1 line", make_args(3, [("0", "0.01")] * 7), 1),
            ("two hundredths everywhere, 2 lines", make_args(3, [("0", "0.01")] * 7), 2),
        ]
        for name, args, n in cases:
            seed = random.randrange(SEED_COUNT)
            with self.subTest(case=name, seed=seed):
                lines = whole_lines(run_nubo(args, seed).stdout, n)
                result = run_seed(["of", "-"] + args, stdin_bytes=lines)
                self.assertEqual(result.returncode, 0, result.stderr)
                expected = oracle_seeds_writing(args, lines.splitlines(keepends=True))
                self.assertIn(seed, expected)
                self.assertEqual(self.assertSeedLines(result.stdout, args), expected)

    def test_lines_that_tell_the_seeds_apart(self):
        """Several seeds: the lines their tables need to differ pairwise, as
        the model counts them, or that the table's count is too few."""
        seed = random.randrange(SEED_COUNT)
        cases = [
            # NOBJ, ranges, lines given
            (40, [("0", "0.01")] * 7, 1),
            # Two lines of seven two-valued columns are 14 bits, which leave
            # about one seed in 50 alone; three such columns leave none.
            (40, [("0", "0.01")] * 3 + [("0", "0")] * 4, 2),
            (40, with_range([("0", "0")] * 7, 3, ("0", "0.02")), 1),
            (2, [("0", "0.01")] * 7, 1),
        ]
        for count, ranges, n in cases:
            args = make_args(count, ranges)
            with self.subTest(args=args, lines=n, seed=seed):
                lines = whole_lines(run_nubo(args, seed).stdout, n)
                result = run_seed(["of", "-"] + args, stdin_bytes=lines)
                self.assertEqual(result.returncode, 0, result.stderr)
                seeds = self.assertSeedLines(result.stdout, args)
                self.assertGreater(len(seeds), 1)
                needed = oracle_lines_to_tell_apart(args, seeds, n, count)
                head = b"nubo-seed: %d seeds write " % len(seeds)
                head += b"the line of standard input; " if n == 1 else b"the %d lines of standard input; " % n
                if needed is None:
                    tail = b"some of them write the same table, all %d lines\n" % count
                else:
                    tail = b"the first %d lines of their tables tell them apart\n" % needed
                self.assertEqual(result.stderr, head + tail)

    def test_every_seed_writes_the_same_table(self):
        args = make_args(3, [("2.5", "2.5")] * 7)
        table = run_nubo(args, 17).stdout
        result = run_seed(["of", "-"] + args, stdin_bytes=table)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.assertSeedLines(result.stdout, args), list(range(SEED_COUNT)))
        self.assertEqual(result.stderr,
                         b"nubo-seed: 65536 seeds write the 3 lines of standard input; "
                         b"with these arguments every seed writes the same table\n")


# ---------------------------------------------------------------------------
# of FILE: what else a file may hold


class OfEdgeCases(SeedTestCase):
    ARGS = make_args(6, WORKLOAD)
    SEED = 4660

    @classmethod
    def setUpClass(cls):
        cls.table = run_nubo(cls.ARGS, cls.SEED).stdout
        cls.tmp = tempfile.mkdtemp(prefix="nubo-seed-test-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def found(self, data, args=None):
        result = run_seed(["of", "-"] + (args or self.ARGS), stdin_bytes=data)
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.assertSeedLines(result.stdout, args or self.ARGS)

    def refused(self, data, status, message, args=None, name="-"):
        result = run_seed(["of", name] + (args or self.ARGS), stdin_bytes=data)
        self.assertEqual((result.stdout, result.stderr, result.returncode), (b"", message, status))

    def test_found_from_variants_of_the_table(self):
        three = whole_lines(self.table, 3)
        fourth = self.table.splitlines(keepends=True)[3]
        cases = {
            "the table": self.table,
            "Windows line ends": self.table.replace(b"\n", b"\r\n"),
            "Windows line ends on some lines": three.replace(b"\n", b"\r\n", 1) + fourth,
            "a last line cut short": three + fourth[:10],
            "a last line cut short in its Windows line end": three + fourth[:-1].replace(b"\n", b"\r"),
            "a cut-short last line that is no table line": three + b"garbage",
        }
        for name, data in cases.items():
            with self.subTest(case=name):
                self.assertEqual(self.found(data), [self.SEED])

    def test_no_seed(self):
        lines = self.table.splitlines(keepends=True)
        other_args = make_args(6, with_range(WORKLOAD, 6, ("1", "201")))
        cases = [
            ("a header", b"x y z vx vy vz m\n" + self.table, self.ARGS,
             b"nubo-seed: no seed's table with these arguments begins with line 1 of standard input "
             b"(is it a header, or were the arguments others?)\n"),
            ("other arguments", self.table, other_args,
             b"nubo-seed: no seed's table with these arguments begins with line 1 of standard input "
             b"(is it a header, or were the arguments others?)\n"),
            ("a changed third line", lines[0] + lines[1] + lines[2].replace(b"\t", b" \t", 1), self.ARGS,
             b"nubo-seed: seed 4660 writes the first 2 lines of standard input, but not line 3\n"),
            ("a line repeated", lines[0] + lines[0], self.ARGS,
             b"nubo-seed: seed 4660 writes line 1 of standard input, but not line 2\n"),
            ("an empty line", lines[0] + b"\n", self.ARGS,
             b"nubo-seed: line 2 of standard input is blank, and nubo writes no blank line\n"),
            ("a blank line after the whole table", self.table + b" \t\r\n", self.ARGS,
             b"nubo-seed: line 7 of standard input is blank, and nubo writes no blank line\n"),
            ("an empty line first", b"\n" + self.table, self.ARGS,
             b"nubo-seed: line 1 of standard input is blank, and nubo writes no blank line\n"),
            ("a line without its trailing tab and 4", lines[0].replace(b" \t4\n", b"\n"), self.ARGS,
             b"nubo-seed: no seed's table with these arguments begins with line 1 of standard input "
             b"(is it a header, or were the arguments others?)\n"),
            ("two carriage returns", lines[0].replace(b"\n", b"\r\r\n"), self.ARGS,
             b"nubo-seed: no seed's table with these arguments begins with line 1 of standard input "
             b"(is it a header, or were the arguments others?)\n"),
            ("binary garbage", bytes(range(256)) * 300, self.ARGS,
             b"nubo-seed: no seed's table with these arguments begins with line 1 of standard input "
             b"(is it a header, or were the arguments others?)\n"),
            ("a line of a megabyte", b"0" * 10 ** 6 + b"\n" + self.table, self.ARGS,
             b"nubo-seed: line 1 of standard input is longer than any line of a table\n"),
            ("more lines than objects", self.table, make_args(5, WORKLOAD),
             b"nubo-seed: standard input has more lines than a table of 5 objects\n"),
            ("lines where nubo writes none", self.table, make_args(0, WORKLOAD),
             b"nubo-seed: with NOBJ 0 or below nubo writes no line at all, and standard input has lines\n"),
            ("lines where a draw ends the run", self.table, make_args(6, with_range(WORKLOAD, 6, ("1", "+INF"))),
             b"nubo-seed: with a bound that is infinite or not a number nubo writes no whole line: its "
             b"first draw ends the run with \"Floating point error: Domain.\"\n"),
        ]
        for name, data, args, message in cases:
            with self.subTest(case=name):
                self.refused(data, 1, message, args)

    def test_nothing_to_go_by(self):
        domain_args = make_args(6, with_range(WORKLOAD, 6, ("1", "+INF")))
        domain_table = run_nubo(domain_args, self.SEED)
        self.assertEqual(domain_table.returncode, 3)
        self.assertNotIn(b"\n", domain_table.stdout)
        self.assertNotEqual(domain_table.stdout, b"")
        empty = (b"nubo-seed: standard input is empty, so every seed's table begins with it: "
                 b"nothing to tell the seeds apart by\n")
        partial = (b"nubo-seed: standard input has no whole line (its only line has no line end), "
                   b"so every seed's table begins with it: nothing to tell the seeds apart by\n")
        cases = [
            ("an empty file", b"", self.ARGS, empty),
            ("nubo's empty table", run_nubo(make_args(0, WORKLOAD), 3).stdout, make_args(0, WORKLOAD), empty),
            ("a line without its line end", self.table.splitlines()[0], self.ARGS, partial),
            ("what a Domain run writes", domain_table.stdout, domain_args, partial),
        ]
        for name, data, args, message in cases:
            with self.subTest(case=name):
                self.refused(data, 2, message, args)

    def test_files_that_cannot_be_read(self):
        missing = os.path.join(self.tmp, "missing.txt")
        unreadable = os.path.join(self.tmp, "it's unreadable")
        with open(unreadable, "wb") as file:
            file.write(self.table)
        os.chmod(unreadable, 0)
        cases = [
            (missing, b"nubo-seed: cannot open %s: No such file or directory\n" % missing.encode()),
            (self.tmp, b"nubo-seed: cannot read %s: Is a directory\n" % self.tmp.encode()),
        ]
        if os.geteuid() != 0:  # root reads it anyway
            cases.append((unreadable, b"nubo-seed: cannot open '%s/it'\\''s unreadable': Permission denied\n"
                          % self.tmp.encode()))
        for name, message in cases:
            with self.subTest(file=name):
                self.refused(b"", 2, message, name=name)

    def test_arguments_that_end_nubo_s_run(self):
        args = make_args(6, with_range(WORKLOAD, 3, ("0", "-1e39")))
        result = run_seed(["of", "-"] + args, stdin_bytes=self.table)
        self.assertEqual(outcome(result), (b"", oracle.OVERFLOW_REPORT, 3))
        self.assertEqual(outcome(result), outcome(run_nubo(args, self.SEED)))

    def test_write_error(self):
        with open("/dev/full", "wb") as full:
            result = run_seed(["of", "-"] + self.ARGS, stdin_bytes=self.table, stdout=full)
        self.assertEqual((result.stderr, result.returncode),
                         (b"nubo-seed: write error: No space left on device\n", WRITE_ERROR))

    def test_the_clock_plays_no_part(self):
        for seed in (0, 30000):
            with self.subTest(clock_seed=seed):
                env = frozen_clock_env(CLOCK_LIB, seed, emulated=is_qemu(EMULATOR))
                result = run_seed(["of", "-"] + self.ARGS, stdin_bytes=self.table, env=env)
                self.assertEqual(self.assertSeedLines(result.stdout, self.ARGS), [self.SEED])


class NonBlockingInput(SeedTestCase):
    """A parent may hand nubo-seed a standard input with O_NONBLOCK set: an
    empty pipe is then waited on until the writer writes or goes away, and
    a wait that itself fails is reported as that failure, never as the
    EAGAIN that led to it."""

    ARGS = make_args(6, WORKLOAD)
    SEED = 4660

    def feed_slowly(self, forbid):
        """Runs `of -` on a non-blocking pipe fed two lines of the table, the
        second only once nubo-seed has taken the first and is waiting, or
        about to. With forbid, no descriptor is allowed before the second
        (Linux then refuses poll with EINVAL), and the pipe is closed only
        once nubo-seed has ended; else right after. Returns the outcome."""
        first, second = self.table.splitlines(keepends=True)[:2]
        read_end, write_end = os.pipe()
        os.set_blocking(read_end, False)
        env = leak_check_off(frozen_clock_env(CLOCK_LIB, 4242, emulated=is_qemu(EMULATOR)))
        try:
            try:
                proc = subprocess.Popen(nubo_command(NUBO_SEED, ["of", "-"] + self.ARGS, EMULATOR),
                                        executable=None if EMULATOR else NUBO_SEED, env=env,
                                        stdin=read_end, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            finally:
                os.close(read_end)
            try:
                os.write(write_end, first)
                deadline = time.monotonic() + TIMEOUT
                while bytes_in_pipe(write_end) > 0 and time.monotonic() < deadline:
                    time.sleep(0.001)
                if forbid:
                    forbid_descriptors(proc.pid)
                os.write(write_end, second)
                if not forbid:
                    os.close(write_end)
                    write_end = -1
                stdout, stderr = proc.communicate(timeout=TIMEOUT)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        finally:
            if write_end >= 0:
                os.close(write_end)
        return stdout, stderr, proc.returncode

    def test_a_slow_writer_and_a_failed_wait(self):
        self.table = run_nubo(self.ARGS, self.SEED).stdout
        two_lines = whole_lines(self.table, 2)
        cases = [
            ("the writer writes, then goes away", False,
             outcome(run_seed(["of", "-"] + self.ARGS, stdin_bytes=two_lines))),
            ("poll fails", True, (b"", b"nubo-seed: cannot read standard input: Invalid argument\n", 2)),
        ]
        for name, forbid, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.feed_slowly(forbid), expected)


class WholeLineWrites(SeedTestCase):
    """nubo-seed's writes end at line ends, as nubo's do: a socket that
    keeps each write as a record shows where they end."""

    def test_every_write_ends_at_a_line_end(self):
        # Every seed writes the one line of a table of equal bounds, so
        # `of` prints 65536 lines, many buffers full; `table` writes nubo's.
        equal = make_args(1, [("2", "2")] * 7)
        count = 10 ** 5 if EMULATOR else 10 ** 6
        with tempfile.TemporaryFile() as line:
            line.write(run_nubo(equal, 0).stdout)
            line.seek(0)
            cases = [
                ("of", ["of", "-"] + equal, line, outcome(run_seed(["of", "-"] + equal, stdin_bytes=line.read()))),
                ("table", ["table", "4242"] + make_args(count, WORKLOAD), None,
                 outcome(run_nubo(make_args(count, WORKLOAD), 4242))),
            ]
            line.seek(0)
            env = frozen_clock_env(CLOCK_LIB, 4242, emulated=is_qemu(EMULATOR))
            for name, args, stdin, expected in cases:
                with self.subTest(name):
                    records, err, status = run_into_records(nubo_command(NUBO_SEED, args, EMULATOR), env,
                                                            stdin=stdin, timeout=TIMEOUT)
                    self.assertEqual((err, status), expected[1:])
                    cut = [i for i, record in enumerate(records) if not record.endswith(b"\n")]
                    self.assertEqual(cut, [], "writes that end mid-line, of %d" % len(records))
                    self.assertTrue(b"".join(records) == expected[0], "the writes do not make up the output")
class OfNamesTheSeeds(SeedTestCase):
    def test_a_match_that_breaks_names_its_seeds(self):
        # With ranges of four hundredths a first line is shared by a few
        # seeds (the model says which); an edited second line leaves none.
        args = make_args(4, [("0", ".03")] * 7)
        for seed in (1, 2, 3, 4, 5, 6, 7, 8):
            lines = run_nubo(args, seed).stdout.splitlines(keepends=True)
            sharing = oracle_seeds_writing(args, lines[:1])
            if 2 <= len(sharing) <= 3:
                break
        self.assertIn(len(sharing), (2, 3), "no seed among the first eight shares its first line with 1 or 2 others")
        named = ", ".join(str(s) for s in sharing[:-1]) + " and %d" % sharing[-1]
        edited = lines[0] + b"9" + lines[1]
        result = run_seed(["of", "-"] + args, stdin_bytes=edited)
        self.assertEqual(outcome(result), (b"", b"nubo-seed: seeds %s write line 1 of standard input, but none line 2\n"
                                           % named.encode(), NO))


class ShownText(SeedTestCase):
    def test_a_long_text_is_cut_short_after_200_bytes(self):
        args = make_args(1, WORKLOAD)
        cases = [("a" * 200, b"a" * 200), ("a" * 201, b"a" * 200 + b"..."), ("7" * 5000, b"7" * 200 + b"..."),
                 ("'" + "b" * 250, b"''\\''" + b"b" * 199 + b"'...")]
        for text, shown in cases:
            with self.subTest(length=len(text)):
                result = run_seed(["table", text] + args)
                self.assertEqual(outcome(result), (b"", b"nubo-seed: SEED must be a whole number from 0 to 65535, not "
                                                   + shown + b"\n", BAD_INPUT))


# ---------------------------------------------------------------------------
# read: what nubo does with its arguments

PARAMETERS = ("NOBJ", "x0", "x1", "y0", "y1", "z0", "z1", "vx0", "vx1", "vy0", "vy1", "vz0", "vz1", "m0", "m1")
QUANTITIES = ("x", "y", "z", "vx", "vy", "vz", "m")
MASS = 6


def exact_decimal(value):
    """The exact decimal expansion of a float, from Python's decimal module."""
    if math.isnan(value):
        return "NaN"
    if math.isinf(value):
        return "-infinity" if value < 0 else "infinity"
    text = format(decimal.Decimal(value), "f")
    return text.rstrip("0").rstrip(".") if "." in text else text


def quoted(text):
    """A user's text in single quotes as a POSIX shell reads it back, its
    control characters shown as "?"."""
    shown = "".join("?" if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)
    return "'" + shown.replace("'", "'\\''") + "'"


def number_text(q, value):
    return oracle.format_exponent(value) if q == MASS else oracle.format_fixed(value)


def model_values(q, lo, hi):
    """The model's values of column q over every output: the text of each
    different value, in output order, with the value it first comes from."""
    model = oracle.range_model(lo, hi)
    texts, firsts = [], []
    for r in range(SEED_COUNT // 2):
        value = model.draw(r)
        text = number_text(q, value)
        if not texts or texts[-1] != text:
            texts.append(text)
            firsts.append(value)
    return texts, firsts, model.draw(SEED_COUNT // 2 - 1)


def expected_column_line(q, lo, hi):
    """The line read writes for quantity q, from the model and the wording."""
    line = "%-3s%s to %s: " % (QUANTITIES[q], exact_decimal(lo), exact_decimal(hi))
    if not (math.isfinite(lo) and math.isfinite(hi)):
        return line + ('a bound is infinite or not a number: the first draw of %s ends the run with '
                       '"Floating point error: Domain."' % QUANTITIES[q])
    texts, firsts, last = model_values(q, lo, hi)
    steps = [abs(b - a) for a, b in zip(firsts, firsts[1:])]
    if len(texts) == 1:
        line += "1 value, %s" % texts[0]
    else:
        least, greatest = oracle.format_fixed(min(steps)), oracle.format_fixed(max(steps))
        line += "%d values %s apart, from %s%s%s" % (
            len(texts), least if least == greatest else least + " to " + greatest, texts[0],
            " down to " if last < firsts[0] else " to ", texts[-1])
    if lo == hi:
        line += "; the range is empty: every value is the lower bound's"
    if hi < lo:
        line += "; the range is reversed: values go down from the first bound"
    if 0 < hi - lo < 0.01 and texts[-1] != number_text(q, hi):
        line += "; the range is narrower than a hundredth"
    if steps and max(steps) * 100 > 1.5:
        line += "; the step is more than a hundredth"
    return line


class ReadShowsWhatNuboReads(SeedTestCase):
    # Argument texts across the reading rules, each with what the rules
    # say it is read as and where reading stops (None: read in full).
    READINGS = [
        # (parameter, text, read as, the rest)
        ("NOBJ", "1e5", "1", "e5"),
        ("NOBJ", "100,000", "100", ",000"),
        ("NOBJ", "  +7", None, None),
        ("NOBJ", "12abc", "12", "abc"),
        ("NOBJ", "99999999999999999999", None, None),
        ("x0", "1,5", "1", ",5"),
        ("x1", "2.5e1 ", "25", " "),
        ("x1", "1e", "1", "e"),
        ("y0", "abc", "0", "abc"),
        ("y0", "0x10", "0", "x10"),
        ("y1", "inf", "0", "inf"),
        ("y1", "+INFINITY", "infinity", "INITY"),
        ("z0", "-NAN", None, None),
        ("z1", " -.5", None, None),
        ("vx0", "1e-50", None, None),
        ("vx1", "1e39x", "a number beyond single precision", "x"),
        ("vy0", "1.5.5", "1.5", ".5"),
        ("vz1", "\t3'", "3", "'"),
    ]

    def read(self, args):
        result = run_seed(["read"] + args)
        self.assertEqual(result.stderr, b"")
        return result.stdout.decode("ascii"), result.returncode

    def expected(self, args):
        """read's whole output and status, from the model's reading, its
        draw and its digits, and the wording; the partial readings come from
        READINGS."""
        request_count = oracle.read_count(args[0])
        lines, status_ok = [], request_count > 0
        partial = {(p, t): (a, rest) for p, t, a, rest in self.READINGS}
        bounds = []
        for i, text in enumerate(args):
            if i > 0:
                try:
                    bounds.append(oracle.read_bound(text))
                except oracle.Overflow:
                    bounds.append(None)
            reading = partial.get((PARAMETERS[i], text))
            if reading is None and text == "":
                lines.append("%s '' is read as 0; it is empty" % PARAMETERS[i])
                status_ok = False
            elif reading is not None and reading[0] is not None:
                said = reading[0] if reading[0].startswith("a number") else "as " + reading[0]
                lines.append("%s %s is read %s; reading stopped at %s" % (
                    PARAMETERS[i], quoted(text), said.replace("a number", "as a number"), quoted(reading[1])))
                status_ok = False
        lines.append("NOBJ %d: %s" % (request_count, "a table of %d line%s" % (
            request_count, "" if request_count == 1 else "s") if request_count > 0
            else "nubo writes no line, and no table"))
        for q in range(7):
            lo, hi = bounds[2 * q], bounds[2 * q + 1]
            if lo is None or hi is None:
                lines.append("%-3s%s is beyond single precision: reading it ends the run with "
                             "\"Floating point error: Overflow.\", before anything is written"
                             % (QUANTITIES[q], PARAMETERS[1 + 2 * q + (lo is not None)]))
                status_ok = False
                continue
            lines.append(expected_column_line(q, lo, hi))
            status_ok = status_ok and math.isfinite(lo) and math.isfinite(hi)
        return "".join(line + "\n" for line in lines), FOUND if status_ok else NO

    def test_every_reading_rule(self):
        for parameter, text, _, _ in self.READINGS:
            args = make_args(3, [UNIT] * 7)
            args[PARAMETERS.index(parameter)] = text
            with self.subTest(parameter=parameter, text=text):
                self.assertEqual(self.read(args), self.expected(args))

    def test_empty_arguments_and_counts_that_write_no_table(self):
        for count, where in (("0", None), ("-5", None), ("3", 4), ("3", 0)):
            args = make_args(3, [UNIT] * 7)
            args[0] = count
            if where is not None:
                args[where] = ""
            with self.subTest(count=count, empty=where):
                got = self.read(args)
                self.assertEqual(got, self.expected(args))
                self.assertEqual(got[1], NO)

    def test_the_grid_s_classes_agree_with_nubo_s_tables(self):
        """Each class of range: read's lines against the model over every
        output, and nubo's own table of 20000 lines against read: every
        value it writes is among the model's, and every value that 100
        outputs or more give is written."""
        lines = 20000
        for name, ranges in ARGUMENT_SETS.items():
            args = make_args(lines, ranges)
            with self.subTest(set=name):
                got = self.read(args)
                self.assertEqual(got, self.expected(args))
                self.assertEqual(got[1], NO if name in FAILING_SETS else FOUND)
                if name in FAILING_SETS:
                    continue
                table = run_nubo(args, 4242).stdout.decode("ascii").splitlines()
                self.assertEqual(len(table), lines)
                for q, (lo, hi) in enumerate(ranges):
                    model = oracle.range_model(oracle.read_bound(lo), oracle.read_bound(hi))
                    counts = {}
                    for r in range(SEED_COUNT // 2):
                        text = number_text(q, model.draw(r))
                        counts[text] = counts.get(text, 0) + 1
                    seen = {line.split(" \t")[q].strip() for line in table}
                    self.assertLessEqual(seen, set(counts), "column %s" % QUANTITIES[q])
                    self.assertLessEqual({text for text, n in counts.items() if n >= 100}, seen,
                                         "column %s" % QUANTITIES[q])

    def test_near_constant_masses(self):
        # 0.01 comes from the largest output alone; 4e-7 is stored as the
        # float 14073749 * 2^-45.
        args = make_args(1000, [("0", "0")] * 6 + [("0", "4e-7")])
        out, status = self.read(args)
        self.assertEqual(status, FOUND)
        self.assertEqual(fractions.Fraction(14073749, 2 ** 45),
                         fractions.Fraction(decimal.Decimal("0.000000400000004674438969232141971588134765625")))
        self.assertIn("m  0 to 0.000000400000004674438969232141971588134765625: 2 values 0.01 apart, "
                      "from 0.000000e+00 to 1.000000e-02; the range is narrower than a hundredth\n", out)

    def test_read_then_run(self):
        """read ... && nubo ... runs nubo only when read says it may."""
        good = make_args(3, WORKLOAD)
        bad = list(good)
        bad[0] = "3,000"
        for args, runs in ((good, True), (bad, False)):
            script = '"$1" read "${@:3}" >/dev/null && "$2" "${@:3}"'
            result = subprocess.run(["/bin/bash", "-c", script, "-", NUBO_SEED, NUBO] + args, env=base_env(),
                                    stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=TIMEOUT)
            with self.subTest(count=args[0]):
                self.assertEqual(result.stdout.count(b"\n"), 3 if runs else 0)
                self.assertEqual(result.returncode, 0 if runs else NO)

    def test_write_error(self):
        with open("/dev/full", "wb") as full:
            result = run_seed(["read"] + make_args(3, WORKLOAD), stdout=full)
        self.assertEqual((result.stderr, result.returncode),
                         (b"nubo-seed: write error: No space left on device\n", WRITE_ERROR))


# ---------------------------------------------------------------------------
# The command printed, read back by a shell


class PrintedCommand(SeedTestCase):
    def test_shell_reads_the_arguments_back(self):
        # Words a shell would otherwise split, expand or run; nubo reads
        # them leniently ("3 objects" is 3, "$HOME" is 0).
        args = ["3 objects", "$HOME", "1", " 0", "1'", "0", "`false`", "0", "1;rm", "-1", "\t1",
                "", "1", "0", "1*"]
        table = run_nubo(args, 2024).stdout
        self.assertEqual(table.count(b"\n"), 3)
        result = run_seed(["of", "-"] + args, stdin_bytes=table)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(2024, self.assertSeedLines(result.stdout, args))
        with tempfile.TemporaryDirectory() as tmp:
            # A stand-in faketime that records the words it was given.
            stub = os.path.join(tmp, "faketime")
            record = os.path.join(tmp, "words")
            with open(stub, "w") as file:
                file.write("#!/bin/sh\nprintf '%%s\\0' \"$TZ\" \"$@\" > '%s'\n" % record)
            os.chmod(stub, stat.S_IRWXU)
            env = base_env()
            env["PATH"] = tmp + os.pathsep + env.get("PATH", "")
            for line in result.stdout.decode("ascii").splitlines()[:3]:
                command = line.split(" ", 2)[2]
                run = subprocess.run(["/bin/sh", "-c", command], env=env, cwd=tmp,
                                     stdin=subprocess.DEVNULL, timeout=TIMEOUT)
                self.assertEqual(run.returncode, 0)
                with open(record, "rb") as file:
                    words = file.read().split(b"\0")[:-1]
                reading = int(line.split(" ")[1])
                self.assertEqual(words, [b"UTC", b"-f", utc_text(reading).encode(), b"nubo"]
                                 + [a.encode() for a in args])
                self.assertEqual(sorted(os.listdir(tmp)), ["faketime", "words"])
        if EMULATOR:
            return
        # The comment's command, pasted on its own, writes the table
        # without faketime.
        with tempfile.TemporaryDirectory() as tmp:
            os.symlink(NUBO_SEED, os.path.join(tmp, "nubo-seed"))
            env = base_env()
            env["PATH"] = tmp + os.pathsep + env.get("PATH", "")
            line = result.stdout.decode("ascii").splitlines()[0]
            command = line[line.index(" # nubo-seed table ") + 3:]
            self.assertTrue(command.startswith("nubo-seed table 2024 "), command)
            run = subprocess.run(["/bin/sh", "-c", command], env=env, cwd=tmp, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, timeout=TIMEOUT)
            self.assertEqual((run.stdout, run.returncode), (table, 0))

    def test_a_line_feed_in_an_argument_stays_in_its_quotes(self):
        # No POSIX shell reads a line feed back from anything but itself
        # between quotes, so that seed's line goes on over two.
        args = make_args(2, WORKLOAD)
        args[0] = "\n2"
        table = run_nubo(args, 5).stdout
        result = run_seed(["of", "-"] + args, stdin_bytes=table)
        self.assertEqual(result.returncode, 0, result.stderr)
        rest = " ".join(args[1:]).encode()
        self.assertEqual(result.stdout,
                         b"5 1310720005 TZ=UTC faketime -f '2011-07-15 08:53:25' nubo '\n2' " + rest
                         + b" # nubo-seed table 5 '\n2' " + rest + b"\n")


# ---------------------------------------------------------------------------
# Usage


class Usage(SeedTestCase):
    def test_anything_else_prints_the_usage(self):
        args = make_args(3, WORKLOAD)
        cases = [[], ["of"], ["table"], ["--help"], ["of", "-"] + args[:14], ["table", "1"] + args + ["1"],
                 ["seed", "1"] + args, ["OF", "-"] + args, ["Table", "1"] + args, args,
                 ["apart"], ["apart", "2"], ["apart", "2", "10", "10"], ["Apart", "2", "10"],
                 ["overlap", "1", "2"], ["overlap", "1", "2", "3", "4"], ["apart", "2", "3", "4"],
                 ["overlap", "2", "10"]]
        for argv in cases:
            with self.subTest(argv=argv[:4], arguments=len(argv)):
                self.assertEqual(outcome(run_seed(argv)), (USAGE, b"", 0))

    def test_usage_write_error(self):
        with open("/dev/full", "wb") as full:
            result = run_seed([], stdout=full)
        self.assertEqual((result.stderr, result.returncode),
                         (b"nubo-seed: write error: No space left on device\n", WRITE_ERROR))


class DatesAndReadings(SeedTestCase):
    def test_date_of_every_hour_of_the_seed_block(self):
        """The date printed for seeds across the whole block, against
        Python's calendar: the block runs from 2011-07-15 08:53:20 into the
        next day."""
        args = make_args(1, [("2", "2")] * 7)
        result = run_seed(["of", "-"] + args, stdin_bytes=run_nubo(args, 0).stdout)
        self.assertEqual(self.assertSeedLines(result.stdout, args), list(range(SEED_COUNT)))
        last = result.stdout.splitlines()[-1].decode()
        self.assertIn("'2011-07-16 03:05:35'", last)


# ---------------------------------------------------------------------------
# apart and overlap: where the seeds lie on the cycle of outputs

A, C = 22695477, 1  # the generator's multiplier and increment
CYCLE = 1 << 31  # an output is bits 16 to 30: bit 31 never reaches it
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
# Raw outputs in the table: a range of 32767 hundredths makes k the output
# itself (t = 32768.0013, and r * 0.0013 / 32768 stays below 1).
RAW = [("0", "327.67")] * 7


def state_after(n):
    """The state n steps on from state 0 by the closed form of the
    recurrence, C * (A^n - 1) / (A - 1) modulo 2^32, with no stepping."""
    return C * ((pow(A, n, (A - 1) << 32) - 1) // (A - 1)) % (1 << 32)


def raw_outputs(table):
    return [round(float(v) * 100) for line in table.decode("ascii").splitlines()
            for v in line.split("\t")[:7]]


def outputs_from(seed, count):
    """count outputs of seed's generator, stepped one by one."""
    state, out = seed, []
    for _ in range(count):
        state = (state * A + C) % (1 << 32)
        out.append((state >> 16) & 0x7FFF)
    return out


_tables = {}


def raw_bytes(seed, count):
    """Seed's raw outputs for a table of count objects, two bytes each, from
    `nubo-seed table` (each kept: the longest one made so far serves)."""
    for (known, length), data in _tables.items():
        if known == seed and length >= count:
            return data[:14 * count]
    table = run_seed(["table", str(seed)] + make_args(count, RAW)).stdout
    data = b"".join(r.to_bytes(2, "big") for r in raw_outputs(table))
    _tables[(seed, count)] = data
    return data


_positions = None


def seed_positions(case):
    """Every seed's position as `apart 65536 0` prints it, each confirmed by
    the closed form: seed s at position p when p < 2^31 and the state p steps
    on from state 0 equals s in its low 31 bits (one cycle, so p is unique)."""
    global _positions
    if _positions is None:
        result = run_seed(["apart", "65536", "0"])
        case.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode("ascii").splitlines()
        case.assertEqual(len(lines), SEED_COUNT)
        positions = {}
        for line in lines:
            seed, position = (int(word) for word in line.split(" "))
            case.assertLess(position, CYCLE)
            case.assertEqual(state_after(position) % CYCLE, seed, line)
            positions[seed] = position
        case.assertEqual(sorted(positions), list(range(SEED_COUNT)))
        _positions = positions
    return _positions


def all_starts_apart(sorted_positions, apart):
    """The most points of sorted_positions pairwise at least `apart` apart
    round the cycle: the greedy walk from every point, 2^k steps at a time."""
    n = len(sorted_positions)
    at = sorted_positions + [p + CYCLE for p in sorted_positions] + [float("inf")]
    end = 2 * n
    first, far = [end] * (end + 1), 0
    for j in range(end):
        far = max(far, j + 1)
        while far < end and at[far] - at[j] < apart:
            far += 1
        first[j] = far
    levels = [first]
    while (1 << (len(levels) - 1)) < n:
        last = levels[-1]
        levels.append([last[last[j]] for j in range(end)] + [end])
    best = 0
    for start in range(n):
        limit, count, cur = at[start] + CYCLE - apart, 1, start
        for k in range(len(levels) - 1, -1, -1):
            nxt = levels[k][cur]
            if nxt < start + n and at[nxt] <= limit:
                cur, count = nxt, count + (1 << k)
        best = max(best, count)
    return best


def expected_overlap(positions, s, t, count):
    """What `overlap s t count` prints and its status, from the definition:
    t's table is s's from draw d on when t's position is d < 7 * count steps
    after s's, and the other way round."""
    draws = max(0, 7 * count)
    on = (positions[t] - positions[s]) % CYCLE
    back = (CYCLE - on) % CYCLE
    shared, places = 0, []
    if on < draws:
        shared += draws - on if draws < CYCLE else 0
        places.append("seed %d's table is seed %d's from line %d, value %d on" % (t, s, on // 7 + 1, on % 7 + 1))
    if on != 0 and back < draws:
        shared += draws - back if draws < CYCLE else 0
        places.append("seed %d's table is seed %d's from line %d, value %d on" % (s, t, back // 7 + 1, back % 7 + 1))
    if draws >= CYCLE:
        shared = draws
    line = "%d of %d draw%s shared" % (shared, draws, "" if draws == 1 else "s")
    if places:
        line += ": " + ", and ".join(places)
    return (line + "\n").encode(), b"", 1 if shared else 0


def readme_close_pairs():
    """The README's table of the pairs of seeds that start less than a line
    apart: {(s, t): values apart}."""
    with open(README, encoding="utf-8") as file:
        text = file.read()
    start = text.index("| seeds | values apart |")
    pairs = {}
    for row in text[start:].splitlines()[2:]:
        if not row.startswith("|"):
            break
        seeds, apart = (cell.strip() for cell in row.strip("|").split("|"))
        s, t = (int(word) for word in seeds.split(" and "))
        pairs[(s, t)] = int(apart)
    return pairs


class Apart(SeedTestCase):
    # K and NOBJ from 1 to 10^7, with 0 and the largest K of each count.
    CASES = ((1, 1), (2, 1), (7, 2), (100, 10), (1000, 1000), (5000, 10 ** 4), (2000, 10 ** 5),
             (300, 10 ** 6), (30, 10 ** 7), (1, 10 ** 7), (65536, 0), (3, -4))

    def assertApart(self, stdout, k, count):
        positions = seed_positions(self)
        lines = stdout.decode("ascii").splitlines()
        self.assertEqual(len(lines), k)
        seeds = []
        for line in lines:
            seed, position = (int(word) for word in line.split(" "))
            self.assertEqual(line, "%d %d" % (seed, position))
            self.assertEqual(position, positions[seed])
            seeds.append(seed)
        self.assertEqual(seeds, sorted(set(seeds)), "ascending, each once")
        # On the circle the closest two are neighbours.
        around = sorted(positions[seed] for seed in seeds)
        gaps = [(b - a) % CYCLE for a, b in zip(around, around[1:] + around[:1])] if k > 1 else []
        self.assertGreaterEqual(min(gaps, default=CYCLE), 7 * max(count, 0))

    def largest(self, count):
        """The largest K `apart` gives for count, and that it gives it."""
        result = run_seed(["apart", str(SEED_COUNT + 1), str(count)])
        self.assertEqual((result.stdout, result.returncode), (b"", 1))
        words = result.stderr.split(b" ")
        self.assertEqual(words[:3], [b"nubo-seed:", b"at", b"most"], result.stderr)
        return int(words[3])

    def test_seeds_whose_tables_share_no_draw(self):
        for k, count in self.CASES:
            with self.subTest(k=k, count=count):
                result = run_seed(["apart", str(k), str(count)])
                self.assertEqual((result.stderr, result.returncode), (b"", 0))
                self.assertApart(result.stdout, k, count)

    def test_their_tables_share_nothing(self):
        """The tables themselves: no seed's table of NOBJ objects begins
        inside another's. Two stretches of one length overlap only so, and a
        table of 2 NOBJ objects holds all of the other table if it does; the
        close pairs show that the comparison finds what is there."""
        def starts_inside(inner, outer, count):
            needle, hay = raw_bytes(inner, count), raw_bytes(outer, 2 * count)
            at = hay.find(needle)
            while at >= 0 and at % 2:
                at = hay.find(needle, at + 1)
            return at >= 0 and at // 2 < 7 * count

        self.assertTrue(starts_inside(1, 0, 3))
        self.assertTrue(starts_inside(63084, 13425, 1))
        self.assertFalse(starts_inside(13425, 63084, 1))  # only the one way round
        for k, count in ((6, 1000), (3, 10 ** 4)) if EMULATOR else ((8, 1000), (4, 10 ** 5)):
            seeds = [int(line.split()[0]) for line in run_seed(["apart", str(k), str(count)]).stdout.splitlines()]
            self.assertEqual(len(seeds), k)
            for inner in seeds:
                for outer in seeds:
                    if inner != outer:
                        with self.subTest(count=count, inner=inner, outer=outer):
                            self.assertFalse(starts_inside(inner, outer, count))

    def test_the_largest_k_is_the_most_there_are(self):
        positions = sorted(seed_positions(self).values())
        counts = (1, 10 ** 5, 10 ** 6, 10 ** 7) if EMULATOR else (1, 3000, 10 ** 5, 10 ** 6, 10 ** 7)
        for count in counts:
            with self.subTest(count=count):
                most = self.largest(count)
                self.assertEqual(most, all_starts_apart(positions, 7 * count))
                result = run_seed(["apart", str(most), str(count)])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertApart(result.stdout, most, count)
                too_many = run_seed(["apart", str(most + 1), str(count)])
                self.assertEqual(outcome(too_many), (
                    b"", b"nubo-seed: at most %d seeds have tables of %d %s that pairwise share no draw, "
                    b"not %d\n" % (most, count, b"object" if count == 1 else b"objects", most + 1), 1))

    def test_what_the_documents_say(self):
        # The README's figures: 2930 tables of 10^5 objects, 305 of 10^6, 30 of
        # 10^7 (the most there are, as test_the_largest_k_is_the_most_there_are
        # finds them independently).
        self.assertEqual(self.largest(10 ** 5), 2930)
        self.assertEqual(self.largest(10 ** 6), 305)
        self.assertEqual(self.largest(10 ** 7), 30)
        # Two tables of more than half the cycle always meet: one seed, whatever it is.
        self.assertEqual(self.largest(CYCLE // 14 + 1), 1)
        self.assertEqual(self.largest(CYCLE // 14), 2)

    def test_nobj_is_read_as_nubo_reads_it(self):
        for text, count in (("12abc", 12), ("+7", 7), ("abc", 0), ("99999999999999999999", 2 ** 63 - 1)):
            with self.subTest(text=text):
                self.assertEqual(outcome(run_seed(["apart", "1", text])),
                                 outcome(run_seed(["apart", "1", str(count)])))
        huge = run_seed(["apart", "2", "99999999999999999999"])
        self.assertEqual(outcome(huge), (b"", b"nubo-seed: at most 1 seed has tables of 9223372036854775807 "
                                         b"objects that pairwise share no draw, not 2\n", 1))

    def test_bad_k(self):
        for text in ("0", "-1", "+2", "", "two", "2.0", " 2", "0x10"):
            with self.subTest(text=text):
                self.assertEqual(outcome(run_seed(["apart", text, "10"])), (
                    b"", b"nubo-seed: K must be a whole number from 1 up, not " + shlex.quote(text).encode()
                    + b"\n", 2))
        too_many = run_seed(["apart", "99999999999999999999", "1"])
        self.assertEqual(too_many.returncode, 1)
        self.assertTrue(too_many.stderr.endswith(b", not 99999999999999999999\n"), too_many.stderr)

    def test_write_error(self):
        with open("/dev/full", "wb") as full:
            result = run_seed(["apart", "10", "1000"], stdout=full)
        self.assertEqual((result.stderr, result.returncode),
                         (b"nubo-seed: write error: No space left on device\n", 4))


class Overlap(SeedTestCase):
    def test_the_close_pairs_are_the_readme_s(self):
        """Every pair of seeds less than one line apart, from the confirmed
        positions, is the README's table (with 0 and 1 before it), and
        `overlap` says so."""
        positions = seed_positions(self)
        by_position = sorted(positions, key=positions.get)
        close = {}
        for s, t in zip(by_position, by_position[1:] + by_position[:1]):
            if (positions[t] - positions[s]) % CYCLE < 7:
                close[(s, t)] = (positions[t] - positions[s]) % CYCLE
        documented = readme_close_pairs()
        self.assertEqual(close.pop((0, 1)), 1)
        self.assertEqual(documented, close)
        for (s, t), apart in documented.items():
            with self.subTest(s=s, t=t):
                self.assertEqual(outcome(run_seed(["overlap", str(s), str(t), "1"])), (
                    b"%d of 7 draws shared: seed %d's table is seed %d's from line 1, value %d on\n"
                    % (7 - apart, t, s, apart + 1), b"", 1))
                self.assertEqual(run_seed(["overlap", str(s), str(t), "0"]).returncode, 0)

    def test_against_the_tables(self):
        """Where `overlap` says a table begins inside another, the tables'
        raw outputs agree from there on; the seed's outputs are also stepped
        here one by one."""
        positions = seed_positions(self)
        by_position = sorted(positions, key=positions.get)
        neighbours = [(by_position[i], by_position[i + 1]) for i in random.sample(range(SEED_COUNT - 1), 4)]
        pairs = list(readme_close_pairs()) + [(0, 1), (0, 42156)] + neighbours
        for s, t in pairs:
            count = 3 if (s, t) != (0, 42156) else 10 ** 5
            if (s, t) in neighbours:
                count = (positions[t] - positions[s]) // 7 + 2
            with self.subTest(s=s, t=t, count=count):
                result = run_seed(["overlap", str(s), str(t), str(count)])
                self.assertEqual(outcome(result), expected_overlap(positions, s, t, count))
                words = result.stdout.decode("ascii").split()
                line, value = int(words[-4].rstrip(",")), int(words[-2])
                d = (line - 1) * 7 + value - 1
                first = raw_outputs(run_seed(["table", str(s)] + make_args(count, RAW)).stdout)
                second = raw_outputs(run_seed(["table", str(t)] + make_args(count, RAW)).stdout)
                self.assertEqual(first[:50], outputs_from(s, min(50, 7 * count)))
                self.assertEqual(len(first), 7 * count)
                self.assertEqual(second[:7 * count - d], first[d:])
                self.assertEqual(int(words[0]), 7 * count - d)

    def test_seed_0_s_table_and_the_seeds_inside_it(self):
        positions = seed_positions(self)
        # Seed 42156's table of 10^5 objects holds 646860 values of seed 0's, shifted by 53140.
        self.assertEqual(run_seed(["overlap", "0", "42156", "100000"]).stdout,
                         b"646860 of 700000 draws shared: seed 42156's table is seed 0's from line 7592, value 4 on\n")
        # 16 seeds besides 0 start inside seed 0's table of 10^5 objects.
        inside = [s for s in range(1, SEED_COUNT) if positions[s] < 700000]
        self.assertEqual(len(inside), 17)  # seed 1 and 16 others
        for s in inside[:3]:
            self.assertEqual(run_seed(["overlap", "0", str(s), "100000"]).returncode, 1)

    def test_random_pairs_and_counts(self):
        positions = seed_positions(self)
        for _ in range(10 if EMULATOR else 40):
            s, t = random.randrange(SEED_COUNT), random.randrange(SEED_COUNT)
            for count in (1, 10 ** 4, 10 ** 7, CYCLE // 14 + 1, 2 ** 60):
                with self.subTest(s=s, t=t, count=count):
                    self.assertEqual(outcome(run_seed(["overlap", str(s), str(t), str(count)])),
                                     expected_overlap(positions, s, t, count))

    def test_bad_seeds_and_write_error(self):
        for argv, name, text in ((["70000", "1"], b"S", b"70000"), (["1", "x"], b"T", b"x"),
                                 (["-1", "1"], b"S", b"-1")):
            with self.subTest(argv=argv):
                self.assertEqual(outcome(run_seed(["overlap"] + argv + ["10"])), (
                    b"", b"nubo-seed: %s must be a whole number from 0 to 65535, not %s\n" % (name, text), 2))
        with open("/dev/full", "wb") as full:
            result = run_seed(["overlap", "0", "1", "10"], stdout=full)
        self.assertEqual((result.stderr, result.returncode),
                         (b"nubo-seed: write error: No space left on device\n", 4))
# Tight limits


def loaded_file_bytes(path):
    """The bytes of path's ELF file that the kernel maps at exec, its PT_LOAD
    segments' file sizes: static storage that is only zeroed (bss) is not
    counted, since taking it before main is the fault looked for."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"\x7fELF":
        return None
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    if wide:
        phoff, = struct.unpack_from(order + "Q", data, 0x20)
        entry_size, count = struct.unpack_from(order + "HH", data, 0x36)
        field = (0x20, "Q")
    else:
        phoff, = struct.unpack_from(order + "I", data, 0x1C)
        entry_size, count = struct.unpack_from(order + "HH", data, 0x2A)
        field = (0x10, "I")
    total = 0
    for i in range(count):
        entry = phoff + i * entry_size
        kind, = struct.unpack_from(order + "I", data, entry)
        if kind == 1:  # PT_LOAD
            total += struct.unpack_from(order + field[1], data, entry + field[0])[0]
    return total


class TightLimits(SeedTestCase):
    """Under any address-space limit (ulimit -v) each program does its
    work, refuses with its own message and status, or the dynamic loader
    refuses to start it. A signal is accepted only where the kernel cannot
    map the program's file at all: below the limit at which nubo is never
    killed, raised by what nubo-seed's file holds beyond nubo's."""

    STEP = 16 * 1024
    LOWEST, HIGHEST = 256 * 1024, 8 * 1024 * 1024
    # The dynamic loader's refusals: a library it cannot map, or no room for
    # the first thread's thread-local storage.
    LOADER_REFUSAL = re.compile(rb".*(error while loading shared libraries|cannot allocate TLS data structures"
                                rb" for initial thread).*\n", re.DOTALL)
    OWN_REFUSAL = re.compile(rb"nubo-seed: the system refuses the [0-9]+ KiB this command works in\n")

    @classmethod
    def setUpClass(cls):
        if EMULATOR:
            raise unittest.SkipTest("under an emulator the limit would bind the emulator itself")
        if os.environ.get("NUBO_SANITIZED"):
            raise unittest.SkipTest("a sanitizer reserves terabytes of address space for its shadow memory")

    def limited(self, argv, limit, stdin_bytes=b""):
        def preexec():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        result = subprocess.run(argv, env=base_env(), input=stdin_bytes, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=preexec, timeout=TIMEOUT)
        return outcome(result)

    def test_no_signal_under_any_address_space_limit(self):
        args = make_args(3, WORKLOAD)
        table = run_nubo(args, 77).stdout
        runs = {
            "nubo": [NUBO],
            "nubo-seed usage": [NUBO_SEED],
            "nubo-seed read": [NUBO_SEED, "read"] + args,
            "nubo-seed of": [NUBO_SEED, "of", "-"] + args,
            "nubo-seed table": [NUBO_SEED, "table", "77"] + args,
        }
        expected = {name: self.limited(argv, None, table) for name, argv in runs.items()}
        self.assertEqual(expected["nubo-seed table"], (table, b"", 0))
        limits = range(self.LOWEST, self.HIGHEST + 1, self.STEP)
        outcomes = {name: [(limit, self.limited(argv, limit, table)) for limit in limits]
                    for name, argv in runs.items()}
        killed = [limit for limit, got in outcomes["nubo"] if got[2] < 0]
        nubo_floor = max(killed) + self.STEP if killed else self.LOWEST
        beyond = max(0, loaded_file_bytes(NUBO_SEED) - loaded_file_bytes(NUBO))
        seed_floor = nubo_floor + -(-beyond // self.STEP) * self.STEP
        self.assertLess(seed_floor, 4 * 1024 * 1024, "the sweep must reach past the floor")
        refused = set()
        for name, results in outcomes.items():
            floor = nubo_floor if name == "nubo" else seed_floor
            for limit, got in results:
                if limit < floor and got[2] < 0:
                    continue  # the kernel could not map the program's file
                with self.subTest(name, limit_kib=limit // 1024):
                    if got == expected[name]:
                        continue
                    stdout, stderr, status = got
                    self.assertGreaterEqual(status, 0, "killed by signal %d" % -status)
                    self.assertEqual(stdout, b"")
                    if status == 127:
                        self.assertTrue(self.LOADER_REFUSAL.fullmatch(stderr), stderr)
                    else:
                        self.assertTrue(name != "nubo" and status == NO_MEMORY
                                        and self.OWN_REFUSAL.fullmatch(stderr), got)
                        refused.add(name)
        # The sweep reaches the limits where a command's own mapping is
        # what is refused, or it would not test the refusal.
        self.assertIn("nubo-seed of", refused)


def _configure():
    global NUBO, NUBO_SEED, CLOCK_LIB, EMULATOR
    options = {}
    rest = [sys.argv[0]]
    argv = sys.argv[1:]
    while argv:
        arg = argv.pop(0)
        name, eq, value = arg.partition("=")
        if name in ("--nubo", "--nubo-seed", "--clock-lib", "--emulator"):
            options[name] = value if eq else (argv.pop(0) if argv else "")
        else:
            rest.append(arg)
    sys.argv = rest
    NUBO = options.get("--nubo")
    NUBO_SEED = options.get("--nubo-seed")
    CLOCK_LIB = options.get("--clock-lib")
    EMULATOR = [part for part in options.get("--emulator", "").split(";") if part]
    for option, path in (("--nubo", NUBO), ("--nubo-seed", NUBO_SEED)):
        if not path or not os.access(path, os.X_OK):
            sys.exit("test_seed.py: give the executable with %s PATH (got %r)" % (option, path))
    if not CLOCK_LIB or not os.path.isfile(CLOCK_LIB):
        sys.exit("test_seed.py: give the frozen clock library with --clock-lib PATH (got %r)" % CLOCK_LIB)
    NUBO, NUBO_SEED, CLOCK_LIB = (os.path.abspath(p) for p in (NUBO, NUBO_SEED, CLOCK_LIB))
    print("random seeds of this run: %s" % (RANDOM_SEEDS,), flush=True)


if __name__ == "__main__":
    _configure()
    unittest.main()
