#!/usr/bin/env python3
"""The Windows nubo.exe's own bytes and write errors, run under wine with
nothing between it and its output.

Usage: python3 test_windows_streams.py --nubo PATH/TO/nubo.exe
           --clock-lib PATH/TO/libnubo_frozen_clock.so [unittest options]

The clock library is this machine's, preloaded into wine. The environment's
NUBO_WINE names wine (default: wine64 on PATH), and WINEPREFIX the prefix,
whose wineserver the caller has started (tests/windows/run_windows.sh).

On Windows nubo's standard output and standard error are DOS text streams:
every line of the table and of the usage text, the first line of an
arithmetic error report and the write-error line end in CR LF, and the
termination line is its 30 raw bytes. nubo writes these bytes itself, so a
file, a pipe and a device all receive them alike. A reader that has gone
ends the run with "nubo: write error: Broken pipe" and status 1, as on Linux
with SIGPIPE ignored; a full device gives "No space left on device".
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "harness"))
import oracle  # noqa: E402
from nubo_runs import frozen_clock_env, make_args  # noqa: E402
from wine_text import wine_program  # noqa: E402

NUBO = None
CLOCK_LIB = None
TIMEOUT = 120

CRLF = b"\r\n"
TERMINATION_LINE = b"Abnormal program termination\r\n"
UNIT = [("0", "1")] * 7
WORKLOAD = [("0", "100"), ("0", "100"), ("0", "100"),
            ("-10", "10"), ("-10", "10"), ("-10", "10"), ("1", "200")]

# The usage text as the definition gives it, each line then ended in CR LF.
USAGE_LINES = [
    b"Generatore pseudo-casuale di cluster",
    b"Uso: nubo NOBJ  x0 x1  y0 y1  z0 z1  vx0 vx1  vy0 vy1  vz0 vz1  m0 m1",
    b"          NOBJ    = numero oggetti da calcolare",
    b"          x0 x1   = intervallo posizioni ammesse su X",
    b"          y0 y1   = intervallo posizioni ammesse su Y",
    b"          z0 z1   = intervallo posizioni ammesse su Z",
    b"          vx0 vx1 = intervallo velocita' ammesse su X",
    b"          vy0 vy1 = intervallo velocita' ammesse su Y",
    b"          vz0 vz1 = intervallo velocita' ammesse su Z",
    b"          m0 m1   = intervallo masse",
]
# Seed 0, every range 0 to 1: the definition's first two objects.
SEED0_LINES = [b"0.00 \t 0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t 2.100000e-01 \t4",
               b"0.54 \t 0.19 \t 0.70 \t 0.95 \t 0.27 \t 0.44 \t 1.100000e-01 \t4"]


def dos(lines):
    return b"".join(line + CRLF for line in lines)


def report(name):
    return b"Floating point error: " + name + b"." + CRLF + TERMINATION_LINE


def write_error(reason):
    return b"nubo: write error: " + reason + CRLF


def command(args):
    return [wine_program(), NUBO] + list(args)


def run(args, seed=0, stdout=subprocess.PIPE):
    """Runs nubo.exe at `seed`; returns (stdout or None, stderr, status)."""
    result = subprocess.run(command(args), env=frozen_clock_env(CLOCK_LIB, seed), stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT)
    return result.stdout, result.stderr, result.returncode


def run_into_gone_reader(args, read_first):
    """Runs nubo.exe into a pipe whose reader reads `read_first` bytes (0:
    none, the pipe closed before the run starts) and closes it. Returns
    what was read, stderr and the status."""
    read_end, write_end = os.pipe()
    with tempfile.TemporaryFile() as err:
        if read_first == 0:
            os.close(read_end)
        proc = subprocess.Popen(command(args), env=frozen_clock_env(CLOCK_LIB, 0), stdin=subprocess.DEVNULL,
                                stdout=write_end, stderr=err)
        os.close(write_end)
        data = b""
        if read_first:
            while len(data) < read_first:
                chunk = os.read(read_end, read_first - len(data))
                if not chunk:
                    break
                data += chunk
            os.close(read_end)
        try:
            status = proc.wait(timeout=TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        err.seek(0)
        return data, err.read(), status


class DosText(unittest.TestCase):
    maxDiff = 2000

    def test_usage_lines_end_in_crlf(self):
        for args in ([], ["1"] * 14, ["1"] * 16):
            with self.subTest(arguments=len(args)):
                self.assertEqual(run(args), (dos(USAGE_LINES), b"", 0))

    def test_table_lines_end_in_crlf(self):
        self.assertEqual(run(make_args(2, UNIT)), (dos(SEED0_LINES), b"", 0))

    def test_long_tables_are_the_model_in_dos_text(self):
        # From the direct draw through the text tables to the writer threads.
        for count in (500, 20000, 200000):
            with self.subTest(count=count):
                args = make_args(count, WORKLOAD)
                out, err, status = run(args, seed=4321)
                self.assertEqual((err, status), (b"", 0))
                expected = oracle.expected_stdout(4321, args).replace(b"\n", CRLF)
                self.assertEqual(len(out), len(expected))
                self.assertTrue(out == expected, "the tables differ")

    def test_a_file_receives_the_same_bytes(self):
        # No text mode anywhere: a file gets CR LF once, never CR CR LF.
        with tempfile.TemporaryFile() as out:
            _, err, status = run(make_args(2, UNIT), stdout=out)
            out.seek(0)
            self.assertEqual((out.read(), err, status), (dos(SEED0_LINES), b"", 0))

    def test_reports_end_the_first_line_in_crlf_and_the_termination_line_raw(self):
        domain_late = make_args(2, UNIT[:6] + [("+NAN", "1")])
        cases = [
            ("Overflow", make_args(2, [("1e39", "0")] + UNIT[1:]), b"", report(b"Overflow")),
            ("Overflow 1e400", make_args(2, UNIT[:3] + [("0", "1e400")] + UNIT[4:]), b"", report(b"Overflow")),
            ("Domain", make_args(2, [("0", "+INF")] + UNIT[1:]), b"", report(b"Domain")),
            ("Domain after six columns", domain_late, b"".join(
                b"%s \t " % text for text in (b"0.00", b"0.01", b"0.00", b"0.33", b"0.03", b"0.35")).rstrip(b" "),
             report(b"Domain")),
        ]
        for name, args, stdout, stderr in cases:
            with self.subTest(name):
                self.assertEqual(run(args), (stdout, stderr, 3))
                self.assertEqual(len(TERMINATION_LINE), 30)

    def test_bounds_below_the_double_range_read_as_zero(self):
        # long is 32 bits on Windows: an exponent of -400 must not wrap.
        args = make_args(1, [("1e-400", "1e-400")] * 7)
        self.assertEqual(run(args), (dos([b"0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.000000e+00 \t4"]),
                                     b"", 0))


class WriteErrors(unittest.TestCase):
    def test_a_reader_gone_before_the_run_is_a_broken_pipe(self):
        # As on Linux with SIGPIPE ignored: the first write fails and is
        # reported, also when it carries the columns before a Domain error;
        # runs that write nothing are not affected.
        broken = write_error(b"Broken pipe")
        cases = [
            ("table", make_args(5000, WORKLOAD), (broken, 1)),
            ("usage", [], (broken, 1)),
            ("domain after six columns", make_args(2, UNIT[:6] + [("+NAN", "1")]), (broken + report(b"Domain"), 3)),
            ("domain in the first column", make_args(2, [("0", "-INF")] + UNIT[1:]), (report(b"Domain"), 3)),
            ("overflow", make_args(2, UNIT[:6] + [("1", "1e39")]), (report(b"Overflow"), 3)),
            ("nothing to write", make_args(0, WORKLOAD), (b"", 0)),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                _, err, status = run_into_gone_reader(args, 0)
                self.assertEqual((err, status), expected)

    def test_a_reader_gone_during_a_long_run_is_a_broken_pipe(self):
        # A count this large ends only at the error, the writer threads with it.
        args = make_args(2 ** 62, WORKLOAD)
        expected = oracle.expected_stdout(0, make_args(1000, WORKLOAD)).replace(b"\n", CRLF)
        data, err, status = run_into_gone_reader(args, 1000)
        self.assertEqual(data, expected[:1000])
        self.assertEqual((err, status), (write_error(b"Broken pipe"), 1))

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_a_full_device(self):
        for name, args in (("table", make_args(5000, WORKLOAD)), ("usage", []), ("one object", make_args(1, UNIT))):
            with self.subTest(name):
                with open("/dev/full", "wb") as full:
                    _, err, status = run(args, stdout=full)
                self.assertEqual((err, status), (write_error(b"No space left on device"), 1))

    def test_no_standard_output(self):
        # Started with descriptor 1 closed, the program has no output handle:
        # a write error with the system's reason, never a silent success.
        result = subprocess.run(["sh", "-c", 'exec "$0" "$@" >&-'] + command(make_args(3, WORKLOAD)),
                                env=frozen_clock_env(CLOCK_LIB, 0), stdin=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith(b"nubo: write error: "), result.stderr)
        self.assertTrue(result.stderr.endswith(CRLF), result.stderr)
        self.assertGreater(len(result.stderr), len(write_error(b"")))


def _configure():
    global NUBO, CLOCK_LIB
    options = {}
    for name in ("--nubo", "--clock-lib"):
        if name in sys.argv:
            i = sys.argv.index(name)
            options[name] = sys.argv[i + 1]
            del sys.argv[i:i + 2]
    NUBO = options.get("--nubo")
    CLOCK_LIB = options.get("--clock-lib")
    if not NUBO or not os.path.isfile(NUBO) or not CLOCK_LIB or not os.path.isfile(CLOCK_LIB):
        sys.exit("test_windows_streams.py: give --nubo PATH/TO/nubo.exe and --clock-lib PATH "
                 "(got %r, %r)" % (NUBO, CLOCK_LIB))
    NUBO = os.path.abspath(NUBO)
    CLOCK_LIB = os.path.abspath(CLOCK_LIB)


if __name__ == "__main__":
    _configure()
    unittest.main()
