"""Figure 11, the draw: what one value costs in the integer extended type
against the x87 unit, from nubo_micro's per-item times. The whole-run cost
of the integer type is figure 10; this one shows the draw itself, which a
long run hides behind its tables.

nubo_micro runs once per draw benchmark and pair, the two types of a range
alternating as figure 10's processes do. The figure is the ratio of the
fastest runs, with a bootstrap interval over the pairs, rather than of the
medians: the x87 draw's time differs from process to process by up to 1.8
times (some placements of the process in memory slow its control-word
round trip), and the fastest run of each side is the cost of the draw
itself, the x87 unit's at its best.
"""

import json
import os
import subprocess

from build_steps import BUILD_JOBS, run_build_steps
from timing import MeasureError, bootstrap_interval, interleave

DRAW_GOAL = 3.0  # integer draw over x87 draw, at most, on each range
DRAW_RANGES = ("position_0_100", "wide_pm1e6")
DRAW_PAIRS = 9
QUICK_DRAW_PAIRS = 3
# Each run of a benchmark: long enough for a stable per-item time, short
# enough for the pairs to follow the machine's load.
DRAW_MIN_TIME = "0.2"


def ratio_of_minimums(a, b):
    return min(a) / min(b)


def build_micro(build_dir):
    """Builds nubo_micro in the benchmark build; returns its path, or None
    when the build has no Google Benchmark to make it with."""
    status = run_build_steps([["cmake", "--build", build_dir, "-j", BUILD_JOBS, "--target", "nubo_micro"]],
                             indent="    ")
    micro = os.path.join(build_dir, "bench", "nubo_micro")
    return micro if status == 0 and os.access(micro, os.X_OK) else None


def time_benchmark(micro, name):
    """Runs the one benchmark name of micro; returns its time per item in
    nanoseconds."""
    result = subprocess.run([micro, "--benchmark_filter=^%s$" % name, "--benchmark_min_time=" + DRAW_MIN_TIME,
                             "--benchmark_format=json"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise MeasureError("%s %s ended with status %d: %s"
                           % (micro, name, result.returncode, result.stderr.decode(errors="replace").strip()))
    found = [run for run in json.loads(result.stdout)["benchmarks"] if run["name"] == name]
    if len(found) != 1 or found[0]["time_unit"] != "ns":
        raise MeasureError("%s gave no time in ns for %s" % (micro, name))
    return found[0]["real_time"]


def has_benchmark(micro, name):
    result = subprocess.run([micro, "--benchmark_list_tests=true", "--benchmark_filter=^%s$" % name],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return result.returncode == 0 and result.stdout.decode().split() == [name]


def measure_draw(build_dir, quick, figures):
    """11: `draw`, draw_integer against draw_hardware on each range of
    DRAW_RANGES."""
    micro = build_micro(build_dir)
    if micro is None:
        figures.add_skip(11, "draw", "not measured: nubo_micro did not build (it needs Google Benchmark, "
                                     "libbenchmark-dev)")
        return
    pairs = QUICK_DRAW_PAIRS if quick else DRAW_PAIRS
    for name in DRAW_RANGES:
        hardware, integer = "draw_hardware/" + name, "draw_integer/" + name
        if not has_benchmark(micro, hardware):
            figures.add_skip(11, "draw", "not measured: this processor has no x87 unit to compare with")
            return
        times_integer, times_hardware = interleave(lambda: time_benchmark(micro, integer),
                                                   lambda: time_benchmark(micro, hardware), pairs)
        for label, times in ((integer, times_integer), (hardware, times_hardware)):
            print("    %-30s %s ns" % (label, " ".join("%.2f" % t for t in times)), flush=True)
        figures.add_timing(11, "draw", ratio_of_minimums(times_integer, times_hardware), "%.2f",
                           "x x87 best, %s" % name,
                           bootstrap_interval(times_integer, times_hardware, ratio_of_minimums),
                           "goal <= %.2f" % DRAW_GOAL, lambda x: x <= DRAW_GOAL)
