#!/usr/bin/env python3
"""nubo's table read by the programs that consume it: numpy.loadtxt, and
gnuplot through examples/plot_cluster.sh.

Usage: test_consumers.py --nubo PATH/TO/nubo [--faketime-lib PATH]
                         [NumpyConsumer | PlotScript] [unittest options]

Run it with an interpreter that has numpy (Debian's /usr/bin/python3 with
python3-numpy): without numpy the numpy tests fail, they are not skipped.
Runs are made under a frozen clock exactly as in test_cli.py, whose helpers
this file reuses.
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle  # noqa: E402
import test_cli  # noqa: E402
from test_cli import WORKLOAD, make_args  # noqa: E402

try:
    import numpy
except ImportError:
    numpy = None

PLOT_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           os.pardir, os.pardir, "examples", "plot_cluster.sh")

SEED = 0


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
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([test_cli.NUBO] + args, env=test_cli.clock_env(seed),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err)
        try:
            table = numpy.loadtxt(proc.stdout, dtype=numpy.float64, ndmin=2)
            proc.stdout.close()
            status = proc.wait(timeout=test_cli.TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        err.seek(0)
        return table, err.read(), status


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

    def run_script(self, nubo, *args):
        env = test_cli.clock_env(SEED)
        env["NUBO"] = nubo
        return subprocess.run(["bash", PLOT_SCRIPT] + list(args), cwd=self.tmp, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=test_cli.TIMEOUT)

    def test_writes_a_whole_png(self):
        out = os.path.join(self.tmp, "cluster.png")
        result = self.run_script(test_cli.NUBO, out, "500")
        self.assertEqual((result.stderr, result.returncode), (b"", 0))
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


if __name__ == "__main__":
    test_cli._configure()
    unittest.main()
