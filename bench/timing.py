"""Timing whole processes for the benchmarks: starting them without a
shell, their wall-clock times and peak memory, interleaved pairs of runs,
and the statistics that turn two lists of times into one figure with its
bootstrap interval; and the machine the times are taken on.
"""

import os
import platform
import random
import statistics
import tempfile
import time

from nubo_runs import base_env, high_water_mark

BOOTSTRAP_ROUNDS = 1000

# pairs_for gives a comparison about its budget of seconds in all, within
# these limits, so that short runs get many pairs and long ones few.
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
                peak = high_water_mark(first, POLL_INTERVAL)
                self.reap(first, producer)
                method = "VmHWM polled every %g ms" % (POLL_INTERVAL * 1000)
            else:
                self.reap(first, producer)
                peak = int(report.read().split()[-1])
                method = "GNU time %M"
            self.reap(second, consumer)
        return peak, method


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


def pairs_for(seconds_per_pair, budget):
    """Pairs of a comparison whose pair takes seconds_per_pair, within budget."""
    return max(MIN_PAIRS, min(MAX_PAIRS, int(budget / max(seconds_per_pair, 1e-6))))
