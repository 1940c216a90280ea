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
 11 draw      one value drawn in the integer extended type against the x87
              unit, from nubo_micro (built in BUILD_DIR when Google Benchmark
              is installed), each benchmark a process of its own, paired
 12 port      nubo against nubo_printf_port (bench/printf_port.c, the
              generator as a 20-line C program with printf, linked the
              default way) at 1, 10, 100, 300, 1000 and 10^4 objects,
              >/dev/null, at least 60 pairs each: start-up
 13 other     nubo built as the processors without the x86 pieces build it
              (NUBO_OTHER_PROCESSOR=ON, in BUILD_DIR-other; --other PATH
              measures that build instead) against nubo, at 10^5 and 10^6
              objects, on one core and on two
 14 portable  nubo built from every portable fallback
              (NUBO_PORTABLE_FALLBACKS=ON, in BUILD_DIR-portable; --portable
              PATH) against nubo, at 10^3, 10^5 and 10^6 objects; then what
              a helper thread costs a fresh process in each build
              (nubo_thread_start 8 against 0, bench/thread_start.cpp, where
              built beside the two), printed and not judged

--cpus LIST pins the benchmark, and so every process it starts, to those
processors (as taskset -c LIST would), for the figures of a small machine.

W is the standard workload, 1000000 objects in 0..100 (x, y, z), -10..10
(vx, vy, vz) and 1..200 (m), about 62 MB of table; W.txt is one run of it
saved to a file. Times are wall-clock medians of interleaved runs (A and B
alternate, the one that goes first swapping every round), so that a change
in the machine's load during the sitting falls on both sides. Processes are
spawned directly, without a shell.

This file is the command line and the sitting; the pieces are beside it:
timing.py (spawning, timing, the statistics), figures.py (the comparisons
1-5, 7, 8, 10 and 12-14 and the table of figures), pictures.py (9, the curve),
printf_identity.py (6) and draw_figure.py (11); the argument sets and how
nubo is run are shared with the tests in harness/.

A timing that misses its goal is reported as MISS but does not fail the run:
timings on a shared machine are not tests. The exit status is non-zero when
the build fails, when a measured process fails, or when the identity check
finds a difference.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The command lines, the frozen clock and the argument sets are shared with
# the tests (harness/); the timing, the figures, the pictures and the
# identity check are this folder's modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO_ROOT, "harness"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from argument_sets import WORKLOAD_ARGS, WORKLOAD_COUNT  # noqa: E402
from build_steps import BUILD_JOBS, run_build_steps  # noqa: E402
from draw_figure import measure_draw  # noqa: E402
from figures import (MEMORY_LARGE_COUNT, QUICK_MEMORY_LARGE_COUNT, Figures,  # noqa: E402
                     measure_devnull, measure_memory, measure_other, measure_pipe, measure_port,
                     measure_portable, measure_small, measure_sizes, measure_software,
                     measure_speedup, measure_startup)
from nubo_runs import occupy_standard_streams  # noqa: E402
from pictures import measure_curve  # noqa: E402
from printf_identity import check_identity  # noqa: E402
from timing import MeasureError, Runner, load_average, print_machine  # noqa: E402


# Interleaved pairs per comparison. The default full run takes a few
# minutes on two cores with the direct writer (about 0.6 s for W, 1.7 s for
# the printf build); a faster nubo shortens it.
DEFAULT_RUNS = 15
QUICK_RUNS = 3
SMALL_PAIRS_PER_RUN = 40  # the 10-object runs take about a millisecond

TARGETS = ("pipe", "devnull", "speedup", "memory", "small", "identity", "startup", "sizes", "curve", "software",
           "draw", "port", "other", "portable")


# ---------------------------------------------------------------------------
# The build


def build(build_dir, werror=False):
    """Configures and builds Release into build_dir, with warnings as errors
    if werror; returns the paths of nubo, nubo_reference, the frozen clock
    library, the empty C program and the C printf port (nubo_thread_start is
    built beside them, for figure 14)."""
    steps = [
        ["cmake", "-S", REPO_ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
         "-DNUBO_BENCH=ON", "-DBUILD_TESTING=OFF", "-DNUBO_TEST_CLOCK=ON",
         "-DNUBO_WERROR=%s" % ("ON" if werror else "OFF")],
        ["cmake", "--build", build_dir, "-j", BUILD_JOBS, "--target", "nubo", "nubo_reference",
         "nubo_frozen_clock", "nubo_empty_program", "nubo_printf_port", "nubo_thread_start"],
    ]
    status = run_build_steps(steps)
    if status != 0:
        raise SystemExit("build failed (status %d)" % status)
    return (os.path.join(build_dir, "nubo"),
            os.path.join(build_dir, "bench", "nubo_reference"),
            os.path.join(build_dir, "tests", "clock", "libnubo_frozen_clock.so"),
            os.path.join(build_dir, "bench", "nubo_empty_program"),
            os.path.join(build_dir, "bench", "nubo_printf_port"))


# The other builds of nubo that figures time against nubo, by the figure's
# name (also their folder's suffix): the option that makes each, what to
# call it, and the bench programs the figure runs from that build too.
VARIANTS = {
    "software": ("NUBO_SOFTWARE_EXTENDED", "the software extended build", ()),
    "other": ("NUBO_OTHER_PROCESSOR", "the other-processor build", ()),
    "portable": ("NUBO_PORTABLE_FALLBACKS", "the portable-fallbacks build", ("nubo_thread_start",)),
}


def build_variant(build_dir, name, werror=False):
    """For figures 10, 13 and 14: builds nubo with the option of
    VARIANTS[name] on, in build_dir + "-" + name; returns its path."""
    option, what, bench_targets = VARIANTS[name]
    variant_dir = build_dir.rstrip("/") + "-" + name
    steps = [
        ["cmake", "-S", REPO_ROOT, "-B", variant_dir, "-DCMAKE_BUILD_TYPE=Release",
         "-DBUILD_TESTING=OFF", "-D%s=ON" % option, "-DNUBO_BENCH=%s" % ("ON" if bench_targets else "OFF"),
         "-DNUBO_WERROR=%s" % ("ON" if werror else "OFF")],
        ["cmake", "--build", variant_dir, "-j", BUILD_JOBS, "--target", "nubo"] + list(bench_targets),
    ]
    status = run_build_steps(steps, indent="    ")
    if status != 0:
        raise MeasureError("%s failed (status %d)" % (what, status))
    return os.path.join(variant_dir, "nubo")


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
    parser.add_argument("--other", help="for figure 13, measure this nubo built with "
                                        "NUBO_OTHER_PROCESSOR=ON instead of building one")
    parser.add_argument("--portable", help="for figure 14, measure this nubo built with "
                                           "NUBO_PORTABLE_FALLBACKS=ON instead of building one")
    parser.add_argument("--port", help="time this C printf port for figure 12 instead of building one")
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
    given = (options.nubo, options.reference, options.clock_lib, options.empty, options.port)
    if None in given:
        built = build(options.build_dir, options.werror)
        given = tuple(path or made for path, made in zip(given, built))
    nubo, reference, clock_lib, empty, port = map(os.path.abspath, given)
    cat = shutil.which("cat")
    for path in (nubo, reference, cat, empty, port):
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
        if "draw" in options.only:
            print("11 draw: one value in the integer extended type  vs  the x87 unit, nubo_micro", flush=True)
            measure_draw(os.path.abspath(options.build_dir), options.quick, figures)
        timed = [name for name in options.only if name not in ("identity", "draw")]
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
                if "port" in timed:
                    print("12 port: nubo N objects  vs  the C printf port N objects, >/dev/null", flush=True)
                    measure_port(runner, nubo, port, clock_lib, scale, figures)
                variants = (
                    ("software", "10 software: nubo with the software extended arithmetic  vs  nubo",
                     options.software, measure_software),
                    ("other", "13 other: nubo built as the other processors build it  vs  nubo",
                     options.other, measure_other),
                    ("portable", "14 portable: nubo from every portable fallback  vs  nubo",
                     options.portable, measure_portable),
                )
                for name, title, path, measure in variants:
                    if name not in timed:
                        continue
                    print(title + ", >/dev/null", flush=True)
                    variant = (os.path.abspath(path) if path
                               else build_variant(os.path.abspath(options.build_dir), name, options.werror))
                    measure(runner, nubo, variant, scale, figures)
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
