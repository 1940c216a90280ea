#!/usr/bin/env python3
"""Whole-process benchmarks of nubo, and a byte-for-byte check of its output.

Usage:
    python3 bench/run_benchmarks.py [--runs N] [--quick] [--build-dir DIR] [--werror]
                                    [--nubo PATH] [--reference PATH]
                                    [--clock-lib PATH] [--only NAME,...]

Builds nubo, nubo_reference (the printf build of the same draw, from
bench/reference_printf.cpp) and nubo_frozen_clock (the library that freezes
the clock for the identity check, from tests/clock/) in Release into their
own build directory, then, in one sitting:

  1 pipe      nubo W | cat >/dev/null   against  cat W.txt | cat >/dev/null
  2 devnull   nubo W >/dev/null         against  cat W.txt >/dev/null
  3 speedup   nubo_reference W >/dev/null  against  nubo W >/dev/null
  4 memory    peak RSS of nubo at 10^7 objects, and its growth from 10^5
  5 small     nubo and nubo_reference writing 10 objects
  6 identity  sha256 of stdout, stderr and status of nubo and nubo_reference
              under a frozen clock, over several seeds and argument sets
  7 startup   nubo writing 10 objects  against  an empty C program
  8 sizes     nubo against nubo_reference at 1, 10, 100, 300, 1000, 3000
              and 10^4 objects, >/dev/null
  9 curve     time against count, 1 to 10^7 objects, for nubo, nubo_reference
              and cat of the same bytes, drawn with gnuplot into a PNG
              (--curve-png; data beside it as .dat)
 10 software  nubo built with the software extended arithmetic against nubo,
              at 100, 10^3, 10^5 and 10^6 objects, >/dev/null: what the
              processors without the x87 format pay (built apart, with
              NUBO_SOFTWARE_EXTENDED=ON, in BUILD_DIR-software; --software
              PATH measures that build instead)

--cpus LIST pins the benchmark, and so every process it starts, to those
processors (as taskset -c LIST would), for the figures of a small machine.

W is the standard workload, 1000000 objects in 0..100 (x, y, z), -10..10
(vx, vy, vz) and 1..200 (m), about 62 MB of table; W.txt is one run of it
saved to a file. Times are wall-clock medians of interleaved runs (A and B
alternate, the one that goes first swapping every round), so that a change
in the machine's load during the sitting falls on both sides. Processes are
spawned directly, without a shell.

A timing that misses its goal is reported as MISS but does not fail the run:
timings on a shared machine are not tests. The exit status is non-zero when
the build fails, when a measured process fails, or when the identity check
finds a difference.
"""

import argparse
import hashlib
import os
import platform
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The command lines, the frozen clock and the argument sets are shared with
# the tests (harness/).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO_ROOT, "harness"))
from argument_sets import (SEED0_WORKLOAD_3, WORKLOAD_ARGS, WORKLOAD_COUNT,  # noqa: E402
                           WORKLOAD_RANGES, identity_sets)
from nubo_runs import base_env, frozen_clock_env, make_args, occupy_standard_streams  # noqa: E402


# Goals, as the figures are printed.
PIPE_GOAL = 1.0          # nubo | cat over cat W.txt | cat, at most
DEVNULL_GOAL = 1.25      # nubo >/dev/null over cat W.txt >/dev/null, at most
SPEEDUP_GOAL = 50.0      # printf build over nubo, at least
MEMORY_GROWTH_GOAL = 256  # KiB from 10^5 to 10^7 objects, at most
MEMORY_PEAK_GOAL = 16 * 1024  # KiB at 10^7 objects, below
SMALL_GOAL_MS = 0.2      # nubo minus printf build at 10 objects, at most
STARTUP_GOAL = 1.25      # nubo at 10 objects over an empty C program, at most
SIZES_GOAL = 1.0         # nubo over printf build at every count of SIZES_COUNTS, at most

MEMORY_SMALL_COUNT = 10 ** 5
MEMORY_LARGE_COUNT = 10 ** 7
QUICK_MEMORY_LARGE_COUNT = 10 ** 6
SMALL_COUNT = 10
# The kernel keeps a process's page counts in per-CPU batches and reads them
# approximately, so one peak RSS can be off by a few hundred KiB on a machine
# with many cores: take the median of several.
MEMORY_REPEATS = 3

# Interleaved pairs per comparison. The default full run takes a few
# minutes on two cores with the direct writer (about 0.6 s for W, 1.7 s for
# the printf build); a faster nubo shortens it.
DEFAULT_RUNS = 15
QUICK_RUNS = 3
SMALL_PAIRS_PER_RUN = 40  # the 10-object runs take about a millisecond
BOOTSTRAP_ROUNDS = 1000

TARGETS = ("pipe", "devnull", "speedup", "memory", "small", "identity", "startup", "sizes", "curve", "software")

SIZES_COUNTS = (1, 10, 100, 300, 1000, 3000, 10000)
CURVE_COUNTS = tuple(10 ** k for k in range(8))
# Each comparison takes about this long in all, within the limits below, so
# that short runs get many pairs and long ones few.
SIZES_SECONDS = 4.0
CURVE_SECONDS = 6.0
MIN_PAIRS, MAX_PAIRS = 3, 400


# A child's ru_maxrss counts the memory of the process image it replaced at
# exec as well as its own, and a child started from this interpreter replaced
# a copy of the whole interpreter (tens of MiB). GNU time forks from a small
# process of its own, so the figure it reports is the program's; without it
# (Debian package time), the program's own high-water mark is read from /proc
# while it runs.
GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
POLL_INTERVAL = 0.002  # seconds


class MeasureError(Exception):
    """A measured process did not run as it must (wrong status, no output)."""


# ---------------------------------------------------------------------------
# Build and machine


def build(build_dir, werror=False):
    """Configures and builds Release into build_dir, with warnings as errors
    if werror; returns the paths of nubo, nubo_reference and the frozen
    clock library."""
    jobs = str(min(8, os.cpu_count() or 1))
    steps = [
        ["cmake", "-S", REPO_ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
         "-DNUBO_BENCH=ON", "-DBUILD_TESTING=OFF", "-DNUBO_TEST_CLOCK=ON",
         "-DNUBO_WERROR=%s" % ("ON" if werror else "OFF")],
        ["cmake", "--build", build_dir, "-j", jobs, "--target", "nubo", "nubo_reference",
         "nubo_frozen_clock", "nubo_empty_program"],
    ]
    for step in steps:
        print("$ " + " ".join(step), flush=True)
        result = subprocess.run(step, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        if result.returncode != 0:
            sys.stdout.write(result.stdout.decode(errors="replace"))
            raise SystemExit("build failed (status %d)" % result.returncode)
    return (os.path.join(build_dir, "nubo"),
            os.path.join(build_dir, "bench", "nubo_reference"),
            os.path.join(build_dir, "tests", "clock", "libnubo_frozen_clock.so"),
            os.path.join(build_dir, "bench", "nubo_empty_program"))


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def load_average():
    try:
        return "%.2f %.2f %.2f" % os.getloadavg()
    except OSError:
        return "unknown"


def machine_note():
    usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    return "%s, %s of %d cores" % (cpu_model(), usable, os.cpu_count() or 0)


def print_machine():
    usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    print("machine: %d cores online, %s usable; %s; Linux %s; load %s"
          % (os.cpu_count() or 0, usable, cpu_model(), platform.release(), load_average()))


# ---------------------------------------------------------------------------
# Spawning and timing


class Runner:
    """Starts processes with posix_spawn, with no shell in between, and
    every standard stream not given on /dev/null."""

    def __init__(self):
        self.env = base_env()
        self.devnull_in = os.open(os.devnull, os.O_RDONLY)
        self.devnull_out = os.open(os.devnull, os.O_WRONLY)

    def spawn(self, argv, stdin=None, stdout=None, stderr=None):
        actions = [(os.POSIX_SPAWN_DUP2, self.devnull_in if stdin is None else stdin, 0),
                   (os.POSIX_SPAWN_DUP2, self.devnull_out if stdout is None else stdout, 1),
                   (os.POSIX_SPAWN_DUP2, self.devnull_out if stderr is None else stderr, 2)]
        return os.posix_spawn(argv[0], argv, self.env, file_actions=actions)

    @staticmethod
    def reap(pid, argv):
        """Waits for pid, started as argv; raises unless it succeeded."""
        _, status = os.waitpid(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            raise MeasureError("%s ... ended with status %d" % (" ".join(argv[:2]), code))

    def time_alone(self, argv):
        """Seconds of wall clock for argv with stdout on /dev/null."""
        start = time.perf_counter()
        pid = self.spawn(argv)
        self.reap(pid, argv)
        return time.perf_counter() - start

    def spawn_pipeline(self, producer, consumer):
        """Starts producer | consumer, consumer's stdout on /dev/null; returns
        the two pids."""
        read_end, write_end = os.pipe()
        try:
            return self.spawn(producer, stdout=write_end), self.spawn(consumer, stdin=read_end)
        finally:
            os.close(read_end)
            os.close(write_end)

    def time_pipeline(self, producer, consumer):
        """Seconds of wall clock for producer | consumer, consumer's stdout
        on /dev/null."""
        start = time.perf_counter()
        first, second = self.spawn_pipeline(producer, consumer)
        self.reap(first, producer)
        self.reap(second, consumer)
        return time.perf_counter() - start

    def peak_rss(self, producer, consumer):
        """Runs producer | consumer; returns the producer's peak resident
        set in KiB and how it was measured."""
        with tempfile.NamedTemporaryFile("r", prefix="nubo-rss-") as report:
            argv = producer
            if GNU_TIME is not None:
                argv = [GNU_TIME, "-f", "%M", "-o", report.name, "--"] + producer
            first, second = self.spawn_pipeline(argv, consumer)
            if GNU_TIME is None:
                peak = poll_high_water_mark(first)
                self.reap(first, producer)
                method = "VmHWM polled every %g ms" % (POLL_INTERVAL * 1000)
            else:
                self.reap(first, producer)
                peak = int(report.read().split()[-1])
                method = "GNU time %M"
            self.reap(second, consumer)
        return peak, method


def poll_high_water_mark(pid):
    """Returns the largest VmHWM of pid seen until it exits, in KiB; leaves
    it unreaped. The mark only grows, so what can escape is a rise in the
    last interval before the exit."""
    peak = 0
    while True:
        try:
            with open("/proc/%d/status" % pid) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        if os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None:
            return peak
        time.sleep(POLL_INTERVAL)


def interleave(run_a, run_b, pairs):
    """Runs a and b alternately, pairs times each, after one unrecorded pair
    to warm caches; the side that goes first swaps every round. Returns the
    two lists of times."""
    run_a()
    run_b()
    times_a, times_b = [], []
    for i in range(pairs):
        if i % 2 == 0:
            times_a.append(run_a())
            times_b.append(run_b())
        else:
            times_b.append(run_b())
            times_a.append(run_a())
    return times_a, times_b


def describe_times(name, times, unit=1000.0, unit_name="ms"):
    """One line: median, quartiles and extremes, and the relative spread."""
    times = sorted(times)
    median = statistics.median(times)
    if len(times) >= 4:
        q1, _, q3 = statistics.quantiles(times, n=4)
    else:
        q1, q3 = times[0], times[-1]
    spread = (q3 - q1) / median * 100 if median > 0 else 0.0
    return ("    %-34s median %9.3f %s  quartiles %.3f..%.3f  range %.3f..%.3f  (IQR %.0f%% of median, n=%d)"
            % (name, median * unit, unit_name, q1 * unit, q3 * unit,
               times[0] * unit, times[-1] * unit, spread, len(times)))


def ratio_of_medians(a, b):
    return statistics.median(a) / statistics.median(b)


def difference_of_medians_ms(a, b):
    return (statistics.median(a) - statistics.median(b)) * 1000.0


def bootstrap_interval(a, b, statistic):
    """The 95% interval of statistic(a, b) over resamplings of the pairs.
    A pair is resampled whole, since its two runs shared the machine's
    state of the moment. The seed is fixed so that a rerun on the same
    times prints the same interval."""
    rng = random.Random(20000)
    indices = range(len(a))
    values = []
    for _ in range(BOOTSTRAP_ROUNDS):
        chosen = rng.choices(indices, k=len(a))
        values.append(statistic([a[i] for i in chosen], [b[i] for i in chosen]))
    values.sort()
    return values[int(0.025 * BOOTSTRAP_ROUNDS)], values[int(0.975 * BOOTSTRAP_ROUNDS) - 1]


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

    def show(self):
        print()
        print("figures (timings: medians of interleaved runs, with a bootstrap 95% interval)")
        for number, name, text, interval, goal, verdict in sorted(self.lines, key=lambda line: line[0]):
            print("  %d %-8s %-34s %-17s %-4s  %s" % (number, name, text, goal, verdict, interval))


# ---------------------------------------------------------------------------
# The comparisons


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


def pairs_for(seconds_per_pair, budget):
    """Pairs of a comparison whose pair takes seconds_per_pair, within budget."""
    return max(MIN_PAIRS, min(MAX_PAIRS, int(budget / max(seconds_per_pair, 1e-6))))


def measure_startup(runner, nubo, empty, pairs, figures):
    print("7 startup: nubo 10 objects >/dev/null  vs  an empty C program", flush=True)
    compare_alone(runner, figures, 7, "startup", ("nubo 10", [nubo] + make_args(SMALL_COUNT, WORKLOAD_RANGES)),
                  ("empty C program", [empty]), pairs, "x empty C program",
                  "goal <= %.2f" % STARTUP_GOAL, lambda x: x <= STARTUP_GOAL)


def measure_sizes(runner, nubo, reference, scale, figures):
    print("8 sizes: nubo N objects  vs  nubo_reference N objects, >/dev/null", flush=True)
    for count in SIZES_COUNTS:
        args = make_args(count, WORKLOAD_RANGES)
        probe = runner.time_alone([reference] + args) + runner.time_alone([nubo] + args)
        compare_alone(runner, figures, 8, "sizes", ("nubo %d" % count, [nubo] + args),
                      ("nubo_reference %d" % count, [reference] + args),
                      pairs_for(probe, SIZES_SECONDS * scale), "x printf build at %5d" % count,
                      "goal <= %.1f" % SIZES_GOAL, lambda x: x <= SIZES_GOAL)


SOFTWARE_GOAL = 1.15    # software extended build over nubo at every count of SOFTWARE_COUNTS, at most
SOFTWARE_COUNTS = (100, 1000, 10 ** 5, 10 ** 6)
SOFTWARE_SECONDS = 6.0


def measure_software(runner, nubo, software, build_dir, scale, figures):
    """10: nubo with the software extended arithmetic (the integer type that
    every processor without the x87 format uses) against nubo, whole runs
    at SOFTWARE_COUNTS objects, paired. Builds that nubo with
    NUBO_SOFTWARE_EXTENDED=ON, the one piece taken from its fallback, in
    build_dir + "-software" unless software names one."""
    print("10 software: nubo with the software extended arithmetic  vs  nubo, >/dev/null", flush=True)
    if software is None:
        software_dir = build_dir.rstrip("/") + "-software"
        steps = [
            ["cmake", "-S", REPO_ROOT, "-B", software_dir, "-DCMAKE_BUILD_TYPE=Release",
             "-DBUILD_TESTING=OFF", "-DNUBO_SOFTWARE_EXTENDED=ON"],
            ["cmake", "--build", software_dir, "-j", str(min(8, os.cpu_count() or 1)), "--target", "nubo"],
        ]
        for step in steps:
            print("    $ " + " ".join(step), flush=True)
            result = subprocess.run(step, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
            if result.returncode != 0:
                sys.stdout.write(result.stdout.decode(errors="replace"))
                raise MeasureError("the software extended build failed (status %d)" % result.returncode)
        software = os.path.join(software_dir, "nubo")
    for count in SOFTWARE_COUNTS:
        args = make_args(count, WORKLOAD_RANGES)
        probe = runner.time_alone([software] + args) + runner.time_alone([nubo] + args)
        compare_alone(runner, figures, 10, "software", ("software extended %d" % count, [software] + args),
                      ("nubo %d" % count, [nubo] + args),
                      pairs_for(probe, SOFTWARE_SECONDS * scale), "x nubo at %7d" % count,
                      "goal <= %.2f" % SOFTWARE_GOAL, lambda x: x <= SOFTWARE_GOAL)


CURVE_PLOT = """\
set terminal pngcairo size 900,600 font ",11"
set output "{png}"
set title "Time of a run against its size ({machine})"
set xlabel "objects"
set ylabel "wall-clock time, median (s)"
set logscale xy
set format x "10^{{%L}}"
set format y "10^{{%L}}"
set grid xtics ytics mxtics mytics
set key top left
plot "{dat}" using 1:2 with linespoints lw 2 pt 7 title "nubo >/dev/null", \\
     "{dat}" using 1:3 with linespoints lw 2 pt 5 title "printf build >/dev/null", \\
     "{dat}" using 1:4 with linespoints lw 2 pt 9 title "cat of the same bytes >/dev/null"
"""


def measure_curve(runner, nubo, reference, cat, directory, png, scale, figures):
    print("9 curve: nubo, nubo_reference and cat of the same table, 1 to 1e%d objects, >/dev/null"
          % (len(CURVE_COUNTS) - 1), flush=True)
    rows = []
    for count in CURVE_COUNTS:
        args = make_args(count, WORKLOAD_RANGES)
        table = os.path.join(directory, "curve.txt")
        fd = os.open(table, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            runner.reap(runner.spawn([nubo] + args, stdout=fd), [nubo] + args)
        finally:
            os.close(fd)
        probe = (runner.time_alone([nubo] + args) + runner.time_alone([reference] + args)
                 + runner.time_alone([cat, table]))
        pairs = pairs_for(probe, CURVE_SECONDS * scale)
        times = {"nubo": [], "reference": [], "cat": []}
        runs = {"nubo": lambda: runner.time_alone([nubo] + args),
                "reference": lambda: runner.time_alone([reference] + args),
                "cat": lambda: runner.time_alone([cat, table])}
        order = list(runs)
        for i in range(pairs):
            for name in order[i % 3:] + order[:i % 3]:
                times[name].append(runs[name]())
        medians = [statistics.median(times[name]) for name in order]
        rows.append((count, medians))
        print("    %9d objects: nubo %10.3f ms  printf build %10.3f ms  cat %10.3f ms  (n=%d)"
              % (count, medians[0] * 1e3, medians[1] * 1e3, medians[2] * 1e3, pairs), flush=True)
        os.remove(table)
    dat = os.path.splitext(png)[0] + ".dat"
    os.makedirs(os.path.dirname(os.path.abspath(png)), exist_ok=True)
    with open(dat, "w") as out:
        out.write("# objects  nubo_s  printf_build_s  cat_s  (medians, >/dev/null)\n")
        for count, medians in rows:
            out.write("%d %.6e %.6e %.6e\n" % ((count,) + tuple(medians)))
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        print("    gnuplot not found (Debian package gnuplot-nox): data in %s, no picture" % dat)
        figures.add(9, "curve", "data in %s" % dat, "a picture", False, "gnuplot missing")
        return
    script = CURVE_PLOT.format(png=png, dat=dat, machine=machine_note())
    result = subprocess.run([gnuplot], input=script.encode(), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    if result.returncode != 0 or not os.path.exists(png):
        raise MeasureError("gnuplot failed: %s" % result.stdout.decode(errors="replace"))
    print("    picture: %s" % png)
    worst = max(nubo_s / cat_s for _, (nubo_s, _, cat_s) in rows)
    figures.add(9, "curve", "%s" % os.path.basename(png), "a picture", True,
                "nubo at most %.2f x cat over the counts" % worst)


# ---------------------------------------------------------------------------
# Identity


def fingerprint(program, args, env, stdout_path=None):
    """Runs program; returns (sha256 of stdout, its length, stderr, status).
    With stdout_path the output goes to that file instead (such as
    /dev/full) and the hash is of nothing."""
    digest = hashlib.sha256()
    length = 0
    with tempfile.TemporaryFile() as err:
        if stdout_path is None:
            proc = subprocess.Popen([program] + args, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=err)
            while True:
                chunk = proc.stdout.read(1 << 20)
                if not chunk:
                    break
                digest.update(chunk)
                length += len(chunk)
            proc.stdout.close()
        else:
            with open(stdout_path, "wb") as out:
                proc = subprocess.Popen([program] + args, env=env, stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=err)
        status = proc.wait()
        err.seek(0)
        return digest.hexdigest(), length, err.read(), status


def check_identity(nubo, reference, clock_lib, quick, figures):
    print("6 identity: nubo against nubo_reference under a frozen clock", flush=True)
    if not os.path.isfile(clock_lib):
        print("    FAIL  no frozen clock library %s" % clock_lib)
        figures.add_failure(6, "identity", "no frozen clock library")
        return False

    passed, failed = 0, 0
    seed0 = fingerprint(nubo, make_args(3, WORKLOAD_RANGES), frozen_clock_env(clock_lib, 0))
    known = hashlib.sha256(SEED0_WORKLOAD_3).hexdigest()
    if seed0[0] == known and seed0[3] == 0:
        passed += 1
        print("    PASS  frozen clock: nubo 3 W at seed 0 is the README's worked example")
    else:
        failed += 1
        print("    FAIL  frozen clock: nubo 3 W at seed 0 is not the README's worked example"
              " (status %d, %d bytes)" % (seed0[3], seed0[1]))

    for name, args, seeds, stdout_path in identity_sets(quick):
        for seed in seeds:
            env = frozen_clock_env(clock_lib, seed)
            ours = fingerprint(nubo, args, env, stdout_path)
            theirs = fingerprint(reference, args, env, stdout_path)
            label = "%-24s seed %5d" % (name, seed)
            if ours == theirs:
                passed += 1
                print("    PASS  %s  %s  %9d bytes  status %d" % (label, ours[0][:16], ours[1], ours[3]))
                continue
            failed += 1
            print("    FAIL  %s" % label)
            if ours[:2] != theirs[:2]:
                print("          stdout  nubo %s %d bytes, reference %s %d bytes"
                      % (ours[0][:16], ours[1], theirs[0][:16], theirs[1]))
            if ours[2] != theirs[2]:
                print("          stderr  nubo %r, reference %r" % (ours[2][:200], theirs[2][:200]))
            if ours[3] != theirs[3]:
                print("          status  nubo %d, reference %d" % (ours[3], theirs[3]))
        sys.stdout.flush()

    text = "%d of %d sets x seeds identical" % (passed, passed + failed)
    if failed:
        figures.add_failure(6, "identity", text)
    else:
        figures.add(6, "identity", text, "goal: all", True)
    return failed == 0


# ---------------------------------------------------------------------------
# The sitting


def make_table(runner, nubo, directory):
    """Writes one run of W to W.txt and reads it through twice so that cat
    finds it in the page cache. Returns its path."""
    path = os.path.join(directory, "W.txt")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        pid = runner.spawn([nubo] + WORKLOAD_ARGS, stdout=fd)
        runner.reap(pid, [nubo] + WORKLOAD_ARGS)
    finally:
        os.close(fd)
    size = os.path.getsize(path)
    if size < WORKLOAD_COUNT:
        raise MeasureError("W.txt holds only %d bytes" % size)
    for _ in range(2):
        with open(path, "rb") as table:
            while table.read(1 << 22):
                pass
    print("W.txt: %d bytes (%.1f MB), in %s" % (size, size / 1e6, directory))
    return path


def parse_arguments():
    parser = argparse.ArgumentParser(
        description="Whole-process benchmarks of nubo against cat and a printf build, "
                    "and an identity check of their tables.")
    parser.add_argument("--runs", type=int, default=None,
                        help="interleaved pairs per timing of W (default %d, %d with --quick); "
                             "the 10-object timing runs %d times as many"
                             % (DEFAULT_RUNS, QUICK_RUNS, SMALL_PAIRS_PER_RUN))
    parser.add_argument("--quick", action="store_true",
                        help="fewer runs, 10^6 objects for memory, fewer seeds: a smoke test")
    parser.add_argument("--build-dir", default=os.path.join(REPO_ROOT, "build-bench"),
                        help="build directory (default build-bench/ in the repository)")
    parser.add_argument("--werror", action="store_true",
                        help="build with warnings as errors (-DNUBO_WERROR=ON), as CI does")
    parser.add_argument("--nubo", help="measure this nubo instead of building one")
    parser.add_argument("--reference", help="use this printf build instead of building one")
    parser.add_argument("--clock-lib", help="freeze the clock with this nubo_frozen_clock "
                                            "instead of building one")
    parser.add_argument("--empty", help="time this empty C program for the start-up figure "
                                        "instead of building one")
    parser.add_argument("--only", default=",".join(name for name in TARGETS if name != "curve"),
                        help="comma-separated subset of: " + ", ".join(TARGETS)
                             + " (default all but curve, which takes a few minutes)")
    parser.add_argument("--cpus", help="run on these processors only, as taskset -c LIST: "
                                       "for instance 0,1 for the figures of a two-core machine")
    parser.add_argument("--software", help="for figure 10, measure this nubo built with "
                                           "NUBO_SOFTWARE_EXTENDED=ON instead of building one")
    parser.add_argument("--curve-png", default=None,
                        help="where the curve's picture goes (default cost_curve.png in the "
                             "build directory)")
    options = parser.parse_args()
    options.only = [name.strip() for name in options.only.split(",") if name.strip()]
    unknown = [name for name in options.only if name not in TARGETS]
    if unknown:
        parser.error("unknown target(s): " + ", ".join(unknown))
    if options.runs is None:
        options.runs = QUICK_RUNS if options.quick else DEFAULT_RUNS
    if options.runs < 1:
        parser.error("--runs must be at least 1")
    if options.cpus is not None:
        options.cpus = parse_cpu_list(parser, options.cpus)
    if options.curve_png is None:
        options.curve_png = os.path.join(options.build_dir, "cost_curve.png")
    return options


def parse_cpu_list(parser, text):
    """The processors of a list like taskset's: 0,1 or 0-3,8."""
    cpus = set()
    try:
        for part in text.split(","):
            first, _, last = part.partition("-")
            cpus.update(range(int(first), int(last or first) + 1))
    except ValueError:
        parser.error("--cpus: not a list of processors: %s" % text)
    if not cpus:
        parser.error("--cpus: no processor given")
    return cpus


def main():
    occupy_standard_streams()
    options = parse_arguments()
    given = (options.nubo, options.reference, options.clock_lib, options.empty)
    if None in given:
        built = build(options.build_dir, options.werror)
        given = tuple(path or made for path, made in zip(given, built))
    nubo, reference, clock_lib, empty = map(os.path.abspath, given)
    cat = shutil.which("cat")
    for path in (nubo, reference, cat, empty):
        if path is None or not os.access(path, os.X_OK):
            raise SystemExit("not an executable: %s" % path)
    if options.cpus is not None:
        # Inherited by every process started from here on.
        os.sched_setaffinity(0, options.cpus)

    print_machine()
    print("nubo:      %s" % nubo)
    print("reference: %s" % reference)
    print("runs: %d pairs per timing of W, %d pairs at 10 objects%s"
          % (options.runs, options.runs * SMALL_PAIRS_PER_RUN, ", quick" if options.quick else ""))
    started = time.perf_counter()
    figures = Figures()
    runner = Runner()
    identical = True
    try:
        if "identity" in options.only:
            identical = check_identity(nubo, reference, clock_lib, options.quick, figures)
        timed = [name for name in options.only if name != "identity"]
        if timed:
            with tempfile.TemporaryDirectory(prefix="nubo-bench-") as directory:
                table = make_table(runner, nubo, directory)
                if "pipe" in timed:
                    measure_pipe(runner, nubo, cat, table, options.runs, figures)
                if "devnull" in timed:
                    measure_devnull(runner, nubo, cat, table, options.runs, figures)
                if "speedup" in timed:
                    measure_speedup(runner, nubo, reference, options.runs, figures)
                if "memory" in timed:
                    large = QUICK_MEMORY_LARGE_COUNT if options.quick else MEMORY_LARGE_COUNT
                    measure_memory(runner, nubo, cat, large, figures)
                if "small" in timed:
                    measure_small(runner, nubo, reference, options.runs * SMALL_PAIRS_PER_RUN, figures)
                if "startup" in timed:
                    measure_startup(runner, nubo, empty, options.runs * SMALL_PAIRS_PER_RUN, figures)
                scale = options.runs / DEFAULT_RUNS
                if "sizes" in timed:
                    measure_sizes(runner, nubo, reference, scale, figures)
                if "curve" in timed:
                    measure_curve(runner, nubo, reference, cat, directory, os.path.abspath(options.curve_png),
                                  scale, figures)
                if "software" in timed:
                    measure_software(runner, nubo, options.software and os.path.abspath(options.software),
                                     os.path.abspath(options.build_dir), scale, figures)
    except MeasureError as error:
        figures.show()
        print("error: %s" % error)
        return 2

    figures.show()
    print("load average now %s; the sitting took %.0f s" % (load_average(), time.perf_counter() - started))
    if not identical:
        print("identity check FAILED")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
