"""The figures of the benchmarks: each comparison of nubo with cat, with
the printf build, the C printf port, an empty program or another build of
nubo, timed in interleaved pairs and judged against its goal, and the
table they are printed in.
"""

import os
import statistics
import subprocess

from argument_sets import WORKLOAD_ARGS, WORKLOAD_RANGES
from nubo_runs import frozen_clock_env, make_args
from timing import (MeasureError, bootstrap_interval, describe_times, difference_of_medians_ms, interleave,
                    pairs_for, ratio_of_medians)

# Goals, as the figures are printed.
PIPE_GOAL = 1.0          # nubo | cat over cat W.txt | cat, at most
DEVNULL_GOAL = 1.25      # nubo >/dev/null over cat W.txt >/dev/null, at most
SPEEDUP_GOAL = 50.0      # printf build over nubo, at least
MEMORY_GROWTH_GOAL = 256  # KiB from 10^5 to 10^7 objects, at most
MEMORY_PEAK_GOAL = 16 * 1024  # KiB at 10^7 objects, below
SMALL_GOAL_MS = 0.2      # nubo minus printf build at 10 objects, at most
STARTUP_GOAL = 1.05      # nubo at 10 objects over an empty C program, at most
SIZES_GOAL = 1.0         # nubo over printf build at every count of SIZES_COUNTS, at most

MEMORY_SMALL_COUNT = 10 ** 5
MEMORY_LARGE_COUNT = 10 ** 7
QUICK_MEMORY_LARGE_COUNT = 10 ** 6
SMALL_COUNT = 10
# The kernel keeps a process's page counts in per-CPU batches and reads them
# approximately, so one peak RSS can be off by a few hundred KiB on a machine
# with many cores: take the median of several.
MEMORY_REPEATS = 3

SIZES_COUNTS = (1, 10, 100, 300, 1000, 3000, 10000)
# The sizes comparison takes about this long in all at the default runs.
SIZES_SECONDS = 4.0


class Figures:
    """The results, printed together at the end."""

    def __init__(self):
        self.lines = []

    def add(self, number, name, text, goal, met, interval=""):
        self.lines.append((number, name, text, interval, goal, "PASS" if met else "MISS"))

    def add_timing(self, number, name, value, value_format, unit, interval, goal, meets):
        """A timing figure: value with its bootstrap interval, judged on
        the value; when the interval holds values on both sides of the
        goal, the verdict is marked as within the noise."""
        noisy = meets(interval[0]) != meets(interval[1])
        self.add(number, name, (value_format % value) + " " + unit, goal, meets(value),
                 ("95%% " + value_format + ".." + value_format) % interval
                 + (", noisy" if noisy else ""))

    def add_failure(self, number, name, text):
        self.lines.append((number, name, text, "", "", "FAIL"))

    def add_skip(self, number, name, text):
        self.lines.append((number, name, text, "", "", "SKIP"))

    def show(self):
        print()
        print("figures (timings: medians of interleaved runs, with a bootstrap 95% interval)")
        for number, name, text, interval, goal, verdict in sorted(self.lines, key=lambda line: line[0]):
            print("  %d %-8s %-34s %-17s %-4s  %s" % (number, name, text, goal, verdict, interval))


def measure_pipe(runner, nubo, cat, table, pairs, figures):
    print("1 pipe: nubo W | cat >/dev/null  vs  cat W.txt | cat >/dev/null", flush=True)
    a, b = interleave(lambda: runner.time_pipeline([nubo] + WORKLOAD_ARGS, [cat]),
                      lambda: runner.time_pipeline([cat, table], [cat]), pairs)
    print(describe_times("nubo W | cat", a))
    print(describe_times("cat W.txt | cat", b))
    figures.add_timing(1, "pipe", ratio_of_medians(a, b), "%.2f", "x cat W.txt | cat",
                       bootstrap_interval(a, b, ratio_of_medians),
                       "goal <= %.1f" % PIPE_GOAL, lambda x: x <= PIPE_GOAL)


def compare_alone(runner, figures, number, name, a, b, pairs, unit, goal, meets,
                  value_format="%.2f", statistic=ratio_of_medians):
    """Times the commands a and b, each (label, argv) with stdout on
    /dev/null, interleaved, and adds statistic(a times, b times) as a
    figure."""
    (label_a, argv_a), (label_b, argv_b) = a, b
    times_a, times_b = interleave(lambda: runner.time_alone(argv_a),
                                  lambda: runner.time_alone(argv_b), pairs)
    print(describe_times(label_a, times_a))
    print(describe_times(label_b, times_b), flush=True)
    figures.add_timing(number, name, statistic(times_a, times_b), value_format, unit,
                       bootstrap_interval(times_a, times_b, statistic), goal, meets)


def measure_devnull(runner, nubo, cat, table, pairs, figures):
    print("2 devnull: nubo W >/dev/null  vs  cat W.txt >/dev/null", flush=True)
    compare_alone(runner, figures, 2, "devnull", ("nubo W >/dev/null", [nubo] + WORKLOAD_ARGS),
                  ("cat W.txt >/dev/null", [cat, table]), pairs, "x cat W.txt >/dev/null",
                  "goal <= %.2f" % DEVNULL_GOAL, lambda x: x <= DEVNULL_GOAL)


def measure_speedup(runner, nubo, reference, pairs, figures):
    print("3 speedup: nubo_reference W >/dev/null  vs  nubo W >/dev/null", flush=True)
    compare_alone(runner, figures, 3, "speedup",
                  ("nubo_reference W >/dev/null", [reference] + WORKLOAD_ARGS),
                  ("nubo W >/dev/null", [nubo] + WORKLOAD_ARGS), pairs, "x faster than printf build",
                  "goal >= %.0f" % SPEEDUP_GOAL, lambda x: x >= SPEEDUP_GOAL, value_format="%.1f")


MEMORY_SETS = (
    ("workload", WORKLOAD_RANGES),
    ("wide -1e6..1e6", [("-1e6", "1e6")] * 7),
    ("narrow 0..1", [("0", "1")] * 7),
)


def measure_memory(runner, nubo, cat, large_count, figures):
    print("4 memory: peak RSS of nubo N | cat >/dev/null, N = %d and %d, median of %d runs each"
          % (MEMORY_SMALL_COUNT, large_count, MEMORY_REPEATS), flush=True)
    worst_growth, worst_peak = None, None
    for name, ranges in MEMORY_SETS:
        peaks = {}
        for count in (MEMORY_SMALL_COUNT, large_count):
            measured = [runner.peak_rss([nubo] + make_args(count, ranges), [cat])
                        for _ in range(MEMORY_REPEATS)]
            method = measured[0][1]
            peaks[count] = sorted(peak for peak, _ in measured)
        small = statistics.median(peaks[MEMORY_SMALL_COUNT])
        large = statistics.median(peaks[large_count])
        growth = large - small
        print("    %-16s %6d KiB at %d %s, %6d KiB at %d %s: growth %+d KiB  (%s)"
              % (name, small, MEMORY_SMALL_COUNT, peaks[MEMORY_SMALL_COUNT], large, large_count,
                 peaks[large_count], growth, method), flush=True)
        worst_growth = growth if worst_growth is None else max(worst_growth, growth)
        worst_peak = large if worst_peak is None else max(worst_peak, large)
    large_text = "1e%d" % (len(str(large_count)) - 1)
    figures.add(4, "memory", "%+d KiB growth 1e5 -> %s" % (worst_growth, large_text),
                "goal <= %d KiB" % MEMORY_GROWTH_GOAL, worst_growth <= MEMORY_GROWTH_GOAL,
                "worst of %d range sets, medians of %d" % (len(MEMORY_SETS), MEMORY_REPEATS))
    figures.add(4, "memory", "%d KiB peak at %s" % (worst_peak, large_text),
                "goal < %d KiB" % MEMORY_PEAK_GOAL, worst_peak < MEMORY_PEAK_GOAL,
                "worst of %d range sets, medians of %d" % (len(MEMORY_SETS), MEMORY_REPEATS))


def measure_small(runner, nubo, reference, pairs, figures):
    print("5 small: nubo 10 objects  vs  nubo_reference 10 objects, >/dev/null", flush=True)
    args = make_args(SMALL_COUNT, WORKLOAD_RANGES)
    compare_alone(runner, figures, 5, "small", ("nubo 10", [nubo] + args),
                  ("nubo_reference 10", [reference] + args), pairs, "ms nubo - printf build",
                  "goal <= %.1f ms" % SMALL_GOAL_MS, lambda x: x <= SMALL_GOAL_MS,
                  value_format="%+.3f", statistic=difference_of_medians_ms)


def measure_startup(runner, nubo, empty, pairs, figures):
    print("7 startup: nubo 10 objects >/dev/null  vs  an empty C program", flush=True)
    compare_alone(runner, figures, 7, "startup", ("nubo 10", [nubo] + make_args(SMALL_COUNT, WORKLOAD_RANGES)),
                  ("empty C program", [empty]), pairs, "x empty C program",
                  "goal <= %.2f" % STARTUP_GOAL, lambda x: x <= STARTUP_GOAL)


def compare_at_counts(runner, figures, number, name, a, b, counts, seconds, unit_format, goal, goal_format,
                      min_pairs=1):
    """Figure number: program a against program b, each (label, path), on
    the workload's ranges at every count of counts, paired, each count in
    about seconds but in no fewer than min_pairs pairs; a ratio of at most
    goal meets it."""
    (label_a, path_a), (label_b, path_b) = a, b
    for count in counts:
        args = make_args(count, WORKLOAD_RANGES)
        probe = runner.time_alone([path_a] + args) + runner.time_alone([path_b] + args)
        compare_alone(runner, figures, number, name, ("%s %d" % (label_a, count), [path_a] + args),
                      ("%s %d" % (label_b, count), [path_b] + args),
                      max(min_pairs, pairs_for(probe, seconds)),
                      unit_format % count, ("goal <= " + goal_format) % goal, lambda x: x <= goal)


def measure_sizes(runner, nubo, reference, scale, figures):
    print("8 sizes: nubo N objects  vs  nubo_reference N objects, >/dev/null", flush=True)
    compare_at_counts(runner, figures, 8, "sizes", ("nubo", nubo), ("nubo_reference", reference), SIZES_COUNTS,
                      SIZES_SECONDS * scale, "x printf build at %5d", SIZES_GOAL, "%.1f")


SOFTWARE_GOAL = 1.15    # software extended build over nubo at every count of SOFTWARE_COUNTS, at most
SOFTWARE_COUNTS = (100, 1000, 10 ** 5, 10 ** 6)
SOFTWARE_SECONDS = 6.0


def measure_software(runner, nubo, software, scale, figures):
    """10: `software`, nubo with the software extended arithmetic (the
    integer type that every processor without the x87 format uses), against
    nubo, whole runs at SOFTWARE_COUNTS objects, paired."""
    compare_at_counts(runner, figures, 10, "software", ("software extended", software), ("nubo", nubo),
                      SOFTWARE_COUNTS, SOFTWARE_SECONDS * scale, "x nubo at %7d", SOFTWARE_GOAL, "%.2f")


PORT_GOAL = 1.0         # nubo over the C printf port at every count of PORT_COUNTS, at most
PORT_COUNTS = (1, 10, 100, 300, 1000, 10 ** 4)
PORT_SECONDS = 4.0
# Start-up differences of a few per cent need many pairs to stand out of a
# shared machine's noise.
PORT_MIN_PAIRS = 60


# The port is a fair yardstick only while it writes nubo's table: checked
# at these seeds, on the timed ranges, before it is timed.
PORT_CHECK_SEEDS = (0, 1, 12345, 65535)
PORT_CHECK_COUNT = 10 ** 4


def check_port(nubo, port, clock_lib):
    """Raises MeasureError unless the port writes nubo's table on the
    workload's ranges under the frozen clock."""
    args = make_args(PORT_CHECK_COUNT, WORKLOAD_RANGES)
    for seed in PORT_CHECK_SEEDS:
        env = frozen_clock_env(clock_lib, seed=seed)
        tables = [subprocess.run([program] + args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 check=True).stdout for program in (nubo, port)]
        if tables[0] != tables[1] or not tables[0]:
            raise MeasureError("the C printf port does not write nubo's table at seed %d" % seed)


def measure_port(runner, nubo, port, clock_lib, scale, figures):
    """12: `port`, nubo against the generator written as a 20-line C program
    with printf, linked the default way: what a script that starts nubo once
    per small table pays for it."""
    check_port(nubo, port, clock_lib)
    compare_at_counts(runner, figures, 12, "port", ("nubo", nubo), ("C printf port", port), PORT_COUNTS,
                      PORT_SECONDS * scale, "x C printf port at %5d", PORT_GOAL, "%.1f",
                      min_pairs=PORT_MIN_PAIRS)


OTHER_GOAL = 1.10       # other-processor build over nubo, at every count and core count, at most
OTHER_COUNTS = (10 ** 5, 10 ** 6)
OTHER_CORES = (1, 2)
PORTABLE_GOAL = 1.15    # portable-fallbacks build over nubo at every count of PORTABLE_COUNTS, at most
PORTABLE_COUNTS = (1000, 10 ** 5, 10 ** 6)
VARIANT_SECONDS = 6.0


def measure_other(runner, nubo, other, scale, figures):
    """13: `other`, nubo built as the processors without the x86 pieces
    build it (NUBO_OTHER_PROCESSOR=ON), against nubo, on one core and on two
    of those the sitting may use, as the small boards that run those
    processors have; the sitting's processors are given back after."""
    allowed = sorted(os.sched_getaffinity(0))
    try:
        for cores in OTHER_CORES:
            if len(allowed) < cores:
                figures.add_skip(13, "other", "%d cores: only %d usable" % (cores, len(allowed)))
                continue
            os.sched_setaffinity(0, allowed[:cores])
            compare_at_counts(runner, figures, 13, "other", ("other processor", other), ("nubo", nubo),
                              OTHER_COUNTS, VARIANT_SECONDS * scale,
                              "x nubo at %%7d, %d core%s" % (cores, "" if cores == 1 else "s"),
                              OTHER_GOAL, "%.2f")
    finally:
        os.sched_setaffinity(0, allowed)


# Helper threads started by nubo_thread_start against none, for what one
# costs a fresh process: as many as a run may start.
THREAD_START_COUNT = 8
THREAD_START_SECONDS = 2.0


def thread_start_program(nubo):
    """The nubo_thread_start of nubo's build, or None where it was not built."""
    path = os.path.join(os.path.dirname(nubo), "bench", "nubo_thread_start")
    return path if os.access(path, os.X_OK) else None


def measure_thread_start(runner, label, program, seconds):
    """Prints what one helper thread of program's build costs a fresh
    process, in microseconds, from paired runs of THREAD_START_COUNT
    threads and of none."""
    many, none = [program, str(THREAD_START_COUNT)], [program, "0"]
    pairs = pairs_for(runner.time_alone(many) + runner.time_alone(none), seconds)
    times_many, times_none = interleave(lambda: runner.time_alone(many), lambda: runner.time_alone(none), pairs)

    def per_thread_us(a, b):
        return difference_of_medians_ms(a, b) * 1000.0 / THREAD_START_COUNT

    low, high = bootstrap_interval(times_many, times_none, per_thread_us)
    print("    %-34s %6.1f us a thread  95%% %.1f..%.1f  (%d threads against none, n=%d)"
          % (label + " threads", per_thread_us(times_many, times_none), low, high, THREAD_START_COUNT, pairs),
          flush=True)


def measure_portable(runner, nubo, portable, scale, figures):
    """14: `portable`, nubo built from every portable fallback
    (NUBO_PORTABLE_FALLBACKS=ON), as on a system nubo does not know,
    against nubo. Then what a helper thread costs a fresh process in each
    build, the two costs the plan weighs (SIZED_THREAD_NS and STD_THREAD_NS,
    src/platform/threads.hpp): printed, not judged."""
    compare_at_counts(runner, figures, 14, "portable", ("portable fallbacks", portable), ("nubo", nubo),
                      PORTABLE_COUNTS, VARIANT_SECONDS * scale, "x nubo at %7d", PORTABLE_GOAL, "%.2f")
    for label, build in (("portable fallbacks", portable), ("nubo", nubo)):
        program = thread_start_program(build)
        if program is None:
            print("    %-34s not built beside %s" % ("nubo_thread_start", build))
            continue
        measure_thread_start(runner, label, program, THREAD_START_SECONDS * scale)
