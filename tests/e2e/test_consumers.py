#!/usr/bin/env python3
"""nubo's table read by the programs that consume it: numpy.loadtxt, and
gnuplot through examples/plot_cluster.sh.

Usage: test_consumers.py --nubo PATH/TO/nubo --clock-lib PATH/TO/libnubo_frozen_clock.so
                         [NumpyConsumer | PlotScript] [unittest options]

Run it with an interpreter that has numpy (Debian's /usr/bin/python3 with
python3-numpy). A class whose consumer is not installed is not run: the
script then exits with status 77, skipped, naming the Debian package to
install (python3-numpy, gnuplot-nox). Runs are made under a frozen clock
exactly as in test_cli.py, whose helpers this file reuses.
"""

import calendar
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# How nubo is run, shared with the benchmarks.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import oracle  # noqa: E402
import test_cli  # noqa: E402
from nubo_runs import exit_skipped  # noqa: E402
from test_cli import WORKLOAD, make_args  # noqa: E402

try:
    import numpy
except ImportError:
    numpy = None

PLOT_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           os.pardir, os.pardir, "examples", "plot_cluster.sh")

SEED = 0

COMMITTED_PICTURE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                  os.pardir, os.pardir, "doc", "cluster.png"))

README = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                       os.pardir, os.pardir, "README.md"))


def readme_numpy_snippet():
    """The README's one Python block that reads a table with numpy.loadtxt,
    as it stands there."""
    with open(README, encoding="utf-8") as f:
        blocks = re.findall(r"^```python\n(.*?)^```$", f.read(), re.S | re.M)
    readers = [block for block in blocks if "numpy.loadtxt" in block]
    if len(readers) != 1:
        raise AssertionError("README.md has %d Python blocks with numpy.loadtxt, not 1" % len(readers))
    return readers[0]


def stored_bound(text):
    """The bound as nubo holds it: the text read as a double, then rounded to
    single precision (plain texts only: no INF, NAN or out-of-range ones)."""
    return float(numpy.float32(float(text)))


def printed(column, value):
    """value as nubo writes it in `column`, read back as a double.

    Both notations round the exact binary value to nearest, ties to even:
    to hundredths in columns 1 to 6, to seven significant digits in column 7.
    Python's '%' conversions round the same way (the values here stay far
    below 1e17, where the fixed notation would stop generating digits)."""
    return float(("%.6e" if column == 6 else "%.2f") % value)


# Each set: (objects, seven (lo, hi) texts). A value is lo plus a whole
# number k of hundredths, k between 0 and trunc(t * 32767 / 32768) with
# t = 100 (hi - lo) + 1, so it stays between the bounds when 100 (hi - lo)
# is whole or beyond the 32768 outputs; where it is just short of whole, as
# for -3.3 to -1.1 in single precision, the top point overshoots hi by less
# than the printing rounds away. (Widths well short of a whole hundredth,
# such as 0 to 0.005, reach a hundredth beyond hi and have no place here.)
SETS = {
    "typical": (1000, WORKLOAD),
    "reversed": (1000, [("1", "0"), ("100", "-100"), ("-5", "-10"), ("0.02", "0"),
                        ("1e6", "-1e6"), ("10", "-10"), ("200", "1")]),
    "negative": (1000, [("-10", "-5"), ("-100", "-99.5"), ("-0.5", "-0.25"),
                        ("-1e3", "-1e2"), ("-3.3", "-1.1"), ("-0.01", "-0"),
                        ("-2", "-1")]),
    "wide": (1000, [("-1e6", "1e6")] * 6 + [("0", "1e6")]),
    "equal": (200, [("1", "1"), ("-2.5", "-2.5"), ("0.1", "0.1"), ("0", "0"),
                    ("-0", "-0"), ("1e6", "1e6"), ("6.875", "6.875")]),
    # Beyond a signed 16-bit count, which would read 70000 as 4464.
    "many": (70000, WORKLOAD),
}

# The model is replayed in exact rationals; these many rows are enough to
# compare every set with it without slowing the run down.
MODEL_ROWS = 1000


def load_table(args, seed):
    """Streams a run into numpy.loadtxt, as a consumer reading the pipe does.
    Returns the array (at least two-dimensional), nubo's stderr and status."""
    table, status, err = test_cli.run_into_reader(
        args, seed, lambda pipe: numpy.loadtxt(pipe, dtype=numpy.float64, ndmin=2))
    return table, err, status


class NumpyConsumer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if numpy is None:
            raise AssertionError("numpy cannot be imported by %s: install python3-numpy "
                                 "and run this file with that interpreter" % sys.executable)
        cls.tables = {}
        for name, (objects, ranges) in SETS.items():
            cls.tables[name] = load_table(make_args(objects, ranges), SEED)

    def test_shape_and_status(self):
        for name, (objects, _) in SETS.items():
            table, err, status = self.tables[name]
            with self.subTest(set=name):
                self.assertEqual((err, status), (b"", 0))
                self.assertEqual(table.shape, (objects, 8))
                self.assertTrue(numpy.all(table[:, 7] == 4.0))

    def test_values_inside_their_ranges(self):
        for name, (_, ranges) in SETS.items():
            table = self.tables[name][0]
            for column, (lo_text, hi_text) in enumerate(ranges):
                lo, hi = stored_bound(lo_text), stored_bound(hi_text)
                low, high = printed(column, min(lo, hi)), printed(column, max(lo, hi))
                values = table[:, column]
                with self.subTest(set=name, column=column, range=(lo_text, hi_text)):
                    outside = values[(values < low) | (values > high)]
                    self.assertEqual(outside.size, 0,
                                     "values outside [%r, %r]: %r" % (low, high, outside[:5]))

    def test_reversed_ranges_never_reach_hi(self):
        # Drawn from lo downwards, k never falls to 100 (hi - lo): the values
        # stay above hi, by a hundredth at least on these whole-hundredth grids.
        _, ranges = SETS["reversed"]
        table = self.tables["reversed"][0]
        for column, (lo_text, hi_text) in enumerate(ranges):
            if column == 6:
                continue  # the exponent column does not show the grid step
            hi = stored_bound(hi_text)
            with self.subTest(column=column, range=(lo_text, hi_text)):
                self.assertGreater(table[:, column].min(), printed(column, hi))

    def test_the_readme_snippet(self):
        # The README's numpy snippet exactly as printed there, run where the
        # README's command has left its table in cluster.txt: it must read the
        # seven quantities, leave out the constant last column and name them.
        snippet = readme_numpy_snippet()
        self.assertIn("usecols=range(7)", snippet)
        table = self.tables["typical"][0]
        with tempfile.TemporaryDirectory(prefix="nubo-readme-") as folder:
            with open(os.path.join(folder, "cluster.txt"), "wb") as f:
                f.write(test_cli.run_nubo(make_args(1000, WORKLOAD), seed=SEED).stdout)
            names = {}
            here = os.getcwd()
            os.chdir(folder)
            try:
                exec(compile(snippet, README, "exec"), names)
            finally:
                os.chdir(here)
        self.assertEqual(names["objects"].shape, (1000, 7))
        for column, name in enumerate(("x", "y", "z", "vx", "vy", "vz", "m")):
            with self.subTest(quantity=name):
                self.assertTrue(numpy.array_equal(names[name], table[:, column]))

    def test_same_values_as_the_model(self):
        for name, (objects, ranges) in SETS.items():
            args = make_args(objects, ranges)
            rows = min(objects, MODEL_ROWS)
            model_text = b"".join(oracle.iter_lines(SEED, args, limit=rows))
            model = numpy.loadtxt(io.BytesIO(model_text), dtype=numpy.float64, ndmin=2)
            with self.subTest(set=name):
                table = self.tables[name][0]
                self.assertEqual(model.shape, (rows, 8))
                differences = numpy.argwhere(table[:rows] != model) + 1
                self.assertEqual(differences.size, 0,
                                 "(row, column) differing: %r" % differences[:5].tolist())


# ---------------------------------------------------------------------------
# The gnuplot example

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Bytes per pixel for the PNG colour types of 8-bit samples: grey, RGB,
# palette, grey with alpha, RGBA.
PNG_BYTES_PER_PIXEL = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def png_chunks(data):
    """The (type, payload) chunks of a PNG file; raises AssertionError on a
    bad signature, a chunk running past the end or a wrong checksum."""
    if not data.startswith(PNG_SIGNATURE):
        raise AssertionError("no PNG signature: %r" % data[:8])
    chunks = []
    i = len(PNG_SIGNATURE)
    while i < len(data):
        if i + 8 > len(data):
            raise AssertionError("chunk header cut at byte %d" % i)
        length, kind = struct.unpack(">I4s", data[i:i + 8])
        end = i + 8 + length + 4
        if end > len(data):
            raise AssertionError("chunk %r runs past the end" % kind)
        payload = data[i + 8:i + 8 + length]
        (crc,) = struct.unpack(">I", data[end - 4:end])
        if zlib.crc32(kind + payload) != crc:
            raise AssertionError("chunk %r has a wrong checksum" % kind)
        chunks.append((kind, payload))
        i = end
    return chunks


class PlotScript(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="nubo-plot-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        if shutil.which("gnuplot") is None:
            self.fail("gnuplot is not installed (Debian package gnuplot-nox)")

    def run_script(self, nubo, *args, script=PLOT_SCRIPT, cwd=None, path=None):
        env = test_cli.clock_env(SEED)
        if nubo is not None:
            env["NUBO"] = nubo
        if path is not None:
            env["PATH"] = path
        return subprocess.run(["bash", script] + list(args), cwd=cwd or self.tmp, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=test_cli.TIMEOUT)

    def test_writes_a_whole_png(self):
        out = os.path.join(self.tmp, "cluster.png")
        result = self.run_script(test_cli.NUBO, out, "500")
        self.assertEqual((result.stderr, result.returncode), (b"", 0))
        self.assertWholePng(out)

    def test_other_ranges_from_another_folder(self):
        # A copy of the source tree's layout: the script in examples/, the
        # program in build/, which records its arguments and runs the real
        # nubo. Run from an unrelated folder, with neither NUBO nor a nubo on
        # PATH, the script must find build/nubo beside itself and hand it the
        # bounds unchanged.
        tree = os.path.join(self.tmp, "tree")
        os.makedirs(os.path.join(tree, "examples"))
        os.makedirs(os.path.join(tree, "build"))
        script = os.path.join(tree, "examples", "plot_cluster.sh")
        shutil.copyfile(PLOT_SCRIPT, script)
        recorded = os.path.join(self.tmp, "arguments")
        with open(os.path.join(tree, "build", "nubo"), "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\nexec "%s" "$@"\n' % (recorded, test_cli.NUBO))
        os.chmod(os.path.join(tree, "build", "nubo"), 0o755)
        elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(elsewhere)
        # Only the tools the script runs, so that no installed nubo is found.
        tools = os.path.join(self.tmp, "bin")
        os.makedirs(tools)
        for tool in ("bash", "sh", "dirname", "mktemp", "rm", "mv", "cat", "printf", "gnuplot",
                     "head", "tail", "od", "gzip", "sha256sum", "cut", "sed", "wc"):
            found = shutil.which(tool)
            if found:
                os.symlink(found, os.path.join(tools, tool))
        bounds = ["-5", "5", "100", "250", "0", "1", "-1", "1", "-1", "1", "-1", "1", "1e-5", "1e-4"]
        cases = [
            ("other ranges", ["out.png", "300"] + bounds, ["300"] + bounds),
            ("reversed and equal", ["out.png", "50", "1", "0", "3", "3", "0", "1", "-1", "1", "-1", "1",
                                    "-1", "1", "2", "1"],
             ["50", "1", "0", "3", "3", "0", "1", "-1", "1", "-1", "1", "-1", "1", "2", "1"]),
            ("default ranges", ["out.png", "40"],
             ["40", "0", "100", "0", "100", "0", "100", "-10", "10", "-10", "10", "-10", "10", "1", "200"]),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                out = os.path.join(elsewhere, "out.png")
                result = self.run_script(None, *args, script=script, cwd=elsewhere, path=tools)
                self.assertEqual((result.stderr, result.returncode), (b"", 0))
                with open(recorded) as f:
                    self.assertEqual(f.read().split("\n")[:-1], expected)
                self.assertWholePng(out)
                os.remove(out)

    def test_refuses_what_nubo_would_misread(self):
        out = os.path.join(self.tmp, "cluster.png")
        bounds = ["0", "1"] * 7
        cases = [
            ("count not a number", [out, "12abc"]),
            ("bound not a number", [out, "10"] + bounds[:13] + ["1,5"]),
            ("thirteen bounds", [out, "10"] + bounds[:13]),
        ]
        for name, args in cases:
            with self.subTest(name):
                result = self.run_script(test_cli.NUBO, *args)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.startswith(b"plot_cluster.sh: "), result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_committed_picture_is_the_scripts(self):
        # doc/cluster.png must be what the README's command makes with the
        # script as it is now: the same table and the same gnuplot program,
        # as the chunk the script writes into every picture says. A stale
        # title or a changed plot shows here; the pixels themselves depend
        # on the gnuplot and fonts installed and are not compared.
        with open(README, encoding="utf-8") as f:
            commands = re.findall(r"^ *TZ=UTC faketime -f '([^']+)' examples/plot_cluster\.sh"
                                  r" doc/cluster\.png((?: [^ #\n]+)*) *$", f.read(), re.M)
        self.assertEqual(len(commands), 1, "README.md has %d commands that draw doc/cluster.png, not 1"
                         % len(commands))
        clock, args = commands[0]
        seed = calendar.timegm(time.strptime(clock, "%Y-%m-%d %H:%M:%S")) % 65536
        out = os.path.join(self.tmp, "cluster.png")
        env = test_cli.clock_env(seed)
        env["NUBO"] = test_cli.NUBO
        result = subprocess.run(["bash", PLOT_SCRIPT, out] + args.split(), cwd=self.tmp, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=test_cli.TIMEOUT)
        self.assertEqual((result.stderr, result.returncode), (b"", 0))
        made = self.plot_note(out)
        self.assertRegex(made, rb"^plot_cluster\.sh; table sha256 [0-9a-f]{64}; gnuplot program sha256 [0-9a-f]{64}$")
        self.assertEqual(self.plot_note(COMMITTED_PICTURE), made,
                         "doc/cluster.png was not made by examples/plot_cluster.sh as it is now; "
                         "run the README's command again")

    def plot_note(self, path):
        """The text of the nubo-plot chunk that plot_cluster.sh writes."""
        with open(path, "rb") as f:
            chunks = png_chunks(f.read())
        notes = [payload.split(b"\0", 1)[1] for kind, payload in chunks
                 if kind == b"tEXt" and payload.startswith(b"nubo-plot\0")]
        self.assertEqual(len(notes), 1, "%s has %d nubo-plot chunks, not 1" % (path, len(notes)))
        return notes[0]

    def assertWholePng(self, out):
        with open(out, "rb") as f:
            chunks = png_chunks(f.read())
        kinds = [kind for kind, _ in chunks]
        self.assertEqual((kinds[0], kinds[-1]), (b"IHDR", b"IEND"))
        width, height, depth, colour = struct.unpack(">IIBB", chunks[0][1][:10])
        self.assertEqual(depth, 8)
        self.assertIn(colour, PNG_BYTES_PER_PIXEL)
        # Every row decompresses to a filter byte and its pixels: the image
        # data is all there, not only the headers.
        pixels = zlib.decompress(b"".join(p for kind, p in chunks if kind == b"IDAT"))
        self.assertEqual(len(pixels), height * (1 + width * PNG_BYTES_PER_PIXEL[colour]))
        self.assertGreater(width * height, 0)

    def test_failing_generator_fails_the_script(self):
        # A generator that writes part of a table and then fails, as nubo
        # does on a write error: the script must fail and leave no picture.
        fake = os.path.join(self.tmp, "fake-nubo")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\nprintf '1.00 \\t 2.00 \\t 3.00 \\t 0.10 \\t 0.20 \\t 0.30 \\t"
                    " 5.000000e+00 \\t4\\n'\nexit 1\n")
        os.chmod(fake, 0o755)
        out = os.path.join(self.tmp, "cluster.png")
        for nubo in (fake, "/bin/false"):
            with self.subTest(nubo=nubo):
                result = self.run_script(nubo, out, "10")
                self.assertNotEqual(result.returncode, 0)
                self.assertFalse(os.path.exists(out))
        self.assertEqual(sorted(os.listdir(self.tmp)), ["fake-nubo"])


# What each class consumes: a check that it is there, and what to report.
CONSUMERS = {
    "NumpyConsumer": (lambda: numpy is not None, "numpy for %s" % sys.executable, "python3-numpy"),
    "PlotScript": (lambda: shutil.which("gnuplot") is not None, "gnuplot", "gnuplot-nox"),
}


def _skip_missing_consumers():
    """Exits as skipped when a class named on the command line (every class
    when none is) has no consumer to run against."""
    named = {arg.split(".")[0] for arg in sys.argv[1:] if not arg.startswith("-")}
    for name, (installed, what, package) in CONSUMERS.items():
        if (not named or name in named) and not installed():
            exit_skipped(what, package)


if __name__ == "__main__":
    test_cli._configure()
    _skip_missing_consumers()
    unittest.main()
