"""The argument sets that more than one check runs nubo with: the standard
workload, the worked example that proves a frozen clock reaches the
program, and the sets of the byte-for-byte comparison with the printf
reference build (bench/), which the cross-architecture identity check
(tests/cross/) runs too, and the classes of ranges that both nubo's
whole-table checks and nubo-seed's grid go through.
"""

from nubo_runs import make_args, with_range

WORKLOAD_RANGES = [("0", "100"), ("0", "100"), ("0", "100"),
                   ("-10", "10"), ("-10", "10"), ("-10", "10"), ("1", "200")]
WORKLOAD_COUNT = 1000000
WORKLOAD_ARGS = make_args(WORKLOAD_COUNT, WORKLOAD_RANGES)

# Classes of ranges, each as the seven ranges of a command line, that nubo's
# tables are checked against the model with and nubo-seed's grid searches:
# a table the one gets right and the other cannot find again is a fault of
# the pair, so they go through the same ones.
NARROW_RANGES = [("0", "0.01"), ("0", "0.02"), ("0.5", "0.51"), ("5", "5.05"),
                 ("-0.01", "0"), ("0", "0.1"), ("0", "0.05")]
REVERSED_RANGES = [("1", "0"), ("0", "-1"), ("100", "0"), ("-5", "-10"),
                   ("0.02", "0"), ("1e6", "-1e6"), ("1", "0")]
EQUAL_RANGES = [("1", "1"), ("-1", "-1"), ("0", "0"), ("-0", "-0"),
                ("0.1", "0.1"), ("6.875", "6.875"), ("2.5", "2.5")]
FRACTIONAL_RANGES = [("0.1", "0.2"), ("6.875", "7.5"), ("0.01", "0.99"),
                     ("1.005", "1.015"), ("-0.3", "0.7"), ("0.333", "0.667"),
                     ("0.1", "0.9")]

# Seeds for the identity checks, each a clock reading's low 16 bits.
IDENTITY_SEEDS = (0, 1, 12345, 65535)
QUICK_IDENTITY_SEEDS = (0, 65535)

# The worked example of the README: three objects of the workload at seed 0.
# Seeing it proves the frozen clock reaches the program; without that every
# identity case would compare two runs at whatever second it happened to be.
SEED0_WORKLOAD_3 = (
    b"0.00 \t 1.05 \t 0.39 \t -3.30 \t -9.34 \t -2.89 \t 4.422000e+01 \t4\n"
    b"53.70 \t 19.57 \t 70.03 \t 9.00 \t -4.51 \t -1.12 \t 2.268000e+01 \t4\n"
    b"69.82 \t 56.43 \t 4.15 \t -6.70 \t 6.31 \t 3.71 \t 1.531100e+02 \t4\n"
)


def identity_sets(quick):
    """(name, args, seeds, stdout path or None). Every fixed-notation value
    stays below 1e16 in magnitude, where nubo's 18 significant digits and
    printf's exact ones part ways."""
    seeds = QUICK_IDENTITY_SEEDS if quick else IDENTITY_SEEDS
    one = (0,)
    w = WORKLOAD_RANGES
    unit = [("0", "1")] * 7
    return [
        ("workload W", WORKLOAD_ARGS, (0,) if quick else (0, 65535), None),
        ("narrow 0..1", make_args(50000, unit), seeds, None),
        ("reversed", make_args(50000, [("1", "0"), ("100", "0"), ("0", "-5"), ("10", "-10"),
                                       ("0.5", "0.25"), ("3", "-3"), ("200", "1")]), seeds, None),
        ("wide -1e6..1e6", make_args(50000, [("-1e6", "1e6")] * 6 + [("0", "1e6")]), seeds, None),
        ("very wide -1e15..1e15", make_args(20000, [("-1e15", "1e15")] * 7), seeds, None),
        ("fractional 0.1, 6.875", make_args(50000, [("0.1", "6.875"), ("6.875", "0.1"),
                                                    ("-0.1", "0.1"), ("0.125", "0.375"),
                                                    ("-6.875", "-0.1"), ("0.01", "0.02"),
                                                    ("0.1", "6.875")]), seeds, None),
        ("equal bounds", make_args(2000, [("5", "5"), ("0.125", "0.125"), ("0.375", "0.375"),
                                          ("-0.001", "-0.001"), ("0", "0"), ("-7.5", "-7.5"),
                                          ("12345.67", "12345.67")]), seeds, None),
        ("count 40000", make_args(40000, w), seeds, None),
        ("count 70000", make_args(70000, w), one, None),
        ("lenient texts", ["12abc", "abc", "1", "  -3", "3", "2.5e1", "30", "1e", "2.5",
                           "1.5.3", "-1", "+5", "0x10", "-.5", ".5e1"], seeds, None),
        ("count 0", make_args(0, w), one, None),
        ("count -5", make_args(-5, w), one, None),
        ("usage (14 arguments)", make_args(3, w)[:14], one, None),
        ("+NAN in vx", make_args(10, with_range(w, 3, ("+NAN", "10"))), seeds, None),
        ("-INF in z", make_args(10, with_range(w, 2, ("0", "-INF"))), one, None),
        ("overflow 1e39 in vy", make_args(10, with_range(w, 4, ("-10", "1e39"))), one, None),
        ("write error /dev/full", make_args(5000, w), one, "/dev/full"),
        ("+NAN in m, /dev/full", make_args(10, with_range(w, 6, ("+NAN", "1"))), one, "/dev/full"),
    ]
