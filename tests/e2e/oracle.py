"""Independent model of nubo used as the expected-value source of the e2e tests.

Everything here is derived from how nubo is defined to behave, not from its
source: the arithmetic of the draw is replayed in exact rationals, each step
rounded by hand to the precision the program computes it in, so a slip in the
program's rounding shows up as a different digit in the table.
"""

import math
import re
import struct
from fractions import Fraction

# Texts the program writes on its own error paths.
OVERFLOW_REPORT = b"Floating point error: Overflow.\nAbnormal program termination\r\n"
DOMAIN_REPORT = b"Floating point error: Domain.\nAbnormal program termination\r\n"

# What surrounds each column's number, in the order x y z vx vy vz m: the
# first column has no leading space, the mass column ends with a tab and "4".
COLUMN_TEMPLATES = ("%s \t",) + (" %s \t",) * 5 + (" %s \t4",)
NUM_COLUMNS = len(COLUMN_TEMPLATES)

INT64_MIN = -(1 << 63)
INT64_MAX = (1 << 63) - 1

LCG_MULTIPLIER = 22695477
LCG_INCREMENT = 1
RANDOM_DIVISOR = 32768
SCALE = 100


class Overflow(Exception):
    """A bound text whose value does not fit in single precision."""


class Domain(Exception):
    """An invalid operation in the draw (infinite or not-a-number bound)."""


# ---------------------------------------------------------------------------
# Rounding helpers


def round_to_significand(x, bits):
    """Round the rational x to `bits` significant bits, ties to even.

    Exponent range is not limited: every value nubo computes stays far inside
    the range of the 80-bit format and, after the final rounding, of double.
    """
    x = Fraction(x)
    if x == 0:
        return Fraction(0)
    negative = x < 0
    num, den = abs(x.numerator), x.denominator
    # e such that 2**e <= |x| < 2**(e+1); the bit-length estimate is off by at
    # most one.
    e = num.bit_length() - den.bit_length()
    if (num << max(0, -e)) < (den << max(0, e)):
        e -= 1
    shift = bits - 1 - e  # scale |x| into [2**(bits-1), 2**bits)
    if shift >= 0:
        num <<= shift
    else:
        den <<= -shift
    q, rem = divmod(num, den)
    twice = 2 * rem
    if twice > den or (twice == den and q & 1):
        q += 1
    result = Fraction(q) / (1 << shift) if shift >= 0 else Fraction(q << -shift)
    return -result if negative else result


def round_extended(x):
    """Round to the x87 extended format: 64-bit significand, ties to even."""
    return round_to_significand(x, 64)


def round_double(x):
    """Round to IEEE double and return it as a Python float (exact)."""
    r = round_to_significand(x, 53)
    return float(r)  # r already has at most 53 significant bits: exact


# ---------------------------------------------------------------------------
# Argument reading

_SPACE = " \t\n\v\f\r"
_COUNT_RE = re.compile(r"([+-]?)([0-9]*)")
# Longest prefix of a decimal real: sign, digits with at most one point, and
# an exponent only when it carries at least one digit.
_REAL_RE = re.compile(r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")
_SPECIAL_RE = re.compile(r"([+-])(INF|NAN)")


def read_count(text):
    """Object count: lenient decimal integer, saturating to signed 64 bits."""
    m = _COUNT_RE.match(text.lstrip(_SPACE))
    digits = m.group(2).lstrip("0")
    # More than 19 significant digits is beyond int64 whatever they are (and
    # keeps int() clear of its limit on very long texts).
    if len(digits) > 19:
        value = INT64_MAX + 1
    else:
        value = int(digits) if digits else 0
    if m.group(1) == "-":
        value = -value
    return max(INT64_MIN, min(INT64_MAX, value))


def float32(value):
    """Round a Python float to single precision; Overflow when it does not fit."""
    if math.isnan(value) or math.isinf(value):
        return value
    try:
        return struct.unpack("<f", struct.pack("<f", value))[0]
    except OverflowError:
        raise Overflow(value) from None


def read_bound(text):
    """Bound value as a Python float holding a single-precision value.

    The decimal text is first rounded correctly to double (Python's float()
    does exactly that), then to single precision.  A text beyond the double
    range reads as the largest double, which does not fit single precision.
    """
    s = text.lstrip(_SPACE)
    special = _SPECIAL_RE.match(s)
    if special:
        sign = -1.0 if special.group(1) == "-" else 1.0
        return sign * (math.inf if special.group(2) == "INF" else math.nan)
    m = _REAL_RE.match(s)
    if not m:
        return 0.0
    value = float(m.group(0))
    if math.isinf(value):
        raise Overflow(text)
    return float32(value)


# ---------------------------------------------------------------------------
# Random source and draw


def lcg_outputs(seed):
    """Endless stream of 15-bit outputs of the generator seeded with `seed`."""
    state = seed & 0xFFFF
    while True:
        state = (state * LCG_MULTIPLIER + LCG_INCREMENT) & 0xFFFFFFFF
        yield (state >> 16) & 0x7FFF


class RangeModel:
    """The per-range part of the draw, with the per-output results memoised:
    a range only ever sees 32768 distinct outputs."""

    def __init__(self, lo, hi):
        self.lo = lo
        self.hi = hi
        self.finite = math.isfinite(lo) and math.isfinite(hi)
        if self.finite:
            lo_q, hi_q = Fraction(lo), Fraction(hi)
            self._lo = lo_q
            w = round_extended(hi_q - lo_q)
            self._t = round_extended(round_extended(w * SCALE) + 1)
        self._cache = {}

    def index(self, r):
        """Grid index k for output r, kept exact (no wrap)."""
        u = round_extended(self._t * r)
        u = round_extended(u / RANDOM_DIVISOR)
        return math.trunc(u)

    def draw(self, r):
        if not self.finite:
            raise Domain((self.lo, self.hi))
        v = self._cache.get(r)
        if v is None:
            k = self.index(r)
            step = round_extended(Fraction(k, SCALE))
            v = round_double(round_extended(step + self._lo))
            self._cache[r] = v
        return v


_range_models = {}


def range_model(lo, hi):
    key = (struct.pack("<dd", lo, hi))  # distinguishes -0.0 and NaN payloads
    model = _range_models.get(key)
    if model is None:
        model = _range_models[key] = RangeModel(lo, hi)
    return model


def draw_in_range(lo, hi, r):
    return range_model(lo, hi).draw(r)


# ---------------------------------------------------------------------------
# Formatting


def format_fixed(v):
    """Fixed notation with two decimals.

    Below 1e17 the digits are the correctly rounded ones, which is what '%.2f'
    gives.  From 1e17 on only 18 significant digits are generated (rounded to
    nearest, ties to even) and the rest of the integer part is zeros.
    """
    if abs(v) < 1e17:
        return "%.2f" % v
    exact = abs(Fraction(v))
    integer_digits = len(str(math.floor(exact)))
    drop = integer_digits - 18
    q, rem = divmod(exact, 10 ** drop)
    q = int(q)
    if 2 * rem > 10 ** drop or (2 * rem == 10 ** drop and q & 1):
        q += 1
    return ("-" if v < 0 else "") + str(q) + "0" * drop + ".00"


def format_exponent(v):
    return "%e" % v


def format_column(column, v):
    text = format_exponent(v) if column == NUM_COLUMNS - 1 else format_fixed(v)
    return COLUMN_TEMPLATES[column] % text


# ---------------------------------------------------------------------------
# Whole runs


class Request:
    def __init__(self, args):
        if len(args) != 15:
            raise ValueError("a run takes exactly 15 arguments")
        self.count = read_count(args[0])
        # Bounds are read in argument order; an Overflow stops the reading.
        bounds = [read_bound(a) for a in args[1:]]
        self.ranges = [range_model(bounds[2 * i], bounds[2 * i + 1])
                       for i in range(NUM_COLUMNS)]


def iter_chunks(seed, args, limit=None):
    """Yield the output of a run column by column (bytes per column, b"\\n"
    after each object), raising Domain where the program would stop.
    `limit` caps the number of objects modelled."""
    request = Request(args)
    randoms = lcg_outputs(seed)
    count = request.count if limit is None else min(request.count, limit)
    for _ in range(max(0, count)):
        for column, model in enumerate(request.ranges):
            v = model.draw(next(randoms))
            yield format_column(column, v).encode("ascii")
        yield b"\n"


def iter_lines(seed, args, limit=None):
    """Yield whole object lines (bytes, with the newline)."""
    parts = []
    for chunk in iter_chunks(seed, args, limit):
        parts.append(chunk)
        if chunk == b"\n":
            yield b"".join(parts)
            parts = []


def run(seed, args):
    """Expected (stdout, stderr, exit status) of `nubo *args` with the clock
    giving `seed` in its low 16 bits.  Meant for modest counts."""
    out = []
    try:
        for chunk in iter_chunks(seed, args):
            out.append(chunk)
    except Overflow:
        return b"", OVERFLOW_REPORT, 3
    except Domain:
        return b"".join(out), DOMAIN_REPORT, 3
    return b"".join(out), b"", 0


def expected_stdout(seed, args):
    out, err, status = run(seed, args)
    if status != 0:
        raise AssertionError("the model expects a failing run: %r" % err)
    return out
