"""How the end-to-end tests and the whole-process benchmarks run nubo: its
command line, and an environment whose clock stands still at a chosen seed.

The clock is frozen by preloading libfaketime directly rather than through
the faketime wrapper: the wrapper runs the program as its child and turns a
death by SIGPIPE into its own exit status and message. FAKETIME is an
absolute time, without '@', which would let the clock run on and perhaps
tick into the next seed.
"""

import datetime
import os

FAKETIME_LIB_CANDIDATES = (
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/faketime/libfaketime.so.1",
    "/usr/local/lib/faketime/libfaketime.so.1",
    "/usr/lib64/faketime/libfaketime.so.1",
)

# Every draw needs a clock reading; 65536 * 20000 s is 2011-07-15 08:53:20 UTC,
# a reading with seed 0.
SEED_BLOCK = 20000


def find_faketime_lib():
    """The first libfaketime found in the usual places, or None."""
    return next((path for path in FAKETIME_LIB_CANDIDATES if os.path.exists(path)), None)


def clock_text(reading):
    """libfaketime's absolute time for `reading` seconds since the epoch."""
    moment = datetime.datetime.fromtimestamp(reading, datetime.timezone.utc)
    return moment.strftime("%Y-%m-%d %H:%M:%S")


def base_env():
    """This environment in the C locale, with no preloaded library and no
    frozen clock of its own."""
    env = {k: v for k, v in os.environ.items()
           if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE", "LOCPATH",
                                                 "LD_PRELOAD") or k.startswith("FAKETIME"))}
    env["LC_ALL"] = "C"
    return env


def frozen_clock_env(faketime_lib, seed=None, reading=None):
    """base_env() with the clock frozen at `reading`, or at a reading whose
    low 16 bits are `seed`."""
    if reading is None:
        reading = SEED_BLOCK * 65536 + seed
    env = base_env()
    env["TZ"] = "UTC"
    env["FAKETIME"] = clock_text(reading)
    env["LD_PRELOAD"] = faketime_lib
    return env


def make_args(count, ranges):
    """Command line for `count` objects; `ranges` holds seven (lo, hi) texts."""
    assert len(ranges) == 7
    args = [str(count)]
    for lo, hi in ranges:
        args += [lo, hi]
    return args


def with_range(base, column, pair):
    """The seven ranges of `base` with column `column` replaced by `pair`."""
    ranges = list(base)
    ranges[column] = pair
    return ranges
