#!/usr/bin/env python3
"""Whole-process timings of nubo-seed: the search for a table's seed among
all 65536, and the table of a seed written at nubo's own speed.

Usage:
    python3 bench/seed_search.py [--runs N] [--build-dir DIR]

Builds nubo, nubo-seed, nubo_reference, nubo_frozen_clock and the empty C
program in Release into DIR (default build-bench/, shared with
bench/run_benchmarks.py), then times, in one sitting:

  1 first line   nubo-seed of FILE, FILE the first line of W's table:
                 every seed tried, one left
  2 two lines    the same with the first two lines
  3 shared line  one line of a table whose ranges are two hundredths wide,
                 which some 500 seeds share: their lines drawn on until the
                 table's 40 lines are used up
  4 every seed   three lines of a table with equal bounds: all 65536 seeds
                 listed, one line each
  5 whole file   nubo-seed of W.txt, all 10^6 lines of W's table compared,
                 against nubo_reference W >/dev/null, the printf build
                 writing the same table
  6 table        nubo-seed table SEED W >/dev/null against nubo W >/dev/null
                 under a clock frozen at SEED
  7 apart        nubo-seed apart 2930 100000: the most seeds whose tables of
                 10^5 objects share no draw, chosen among all 65536
  8 apart, all   nubo-seed apart 65526 1: every seed but one of each close
                 pair, one line each
  9 overlap      nubo-seed overlap 0 42156 100000, two tables that share
                 646860 draws (status 1), and 0 2, which share none
  10 read        nubo-seed read W: every column drawn from all 32768
                 outputs, against the empty program's start
  11 near-constant nubo-seed of N.txt, N the 10^6 lines of a table whose
                 bounds are all 0 but the masses 0 4e-7 (whose 0.01 comes
                 from one output in 32768), so that each line drops few
                 seeds; and the same for its first 1000 lines

1 to 4 and 7 to 10 are set against an empty C program's start, so that what the search
adds shows apart from what any process costs. W is the workload of
bench/run_benchmarks.py: 10^6 objects in 0..100, -10..10 and 1..200. Times
are wall-clock medians of alternating runs. A missed goal is reported as
MISS, not failed; a run that fails or finds the wrong seed fails the script.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
# How nubo is run and the workload are shared with the tests (harness/).
sys.path.insert(0, os.path.join(REPO_ROOT, "harness"))
from argument_sets import WORKLOAD_COUNT, WORKLOAD_RANGES  # noqa: E402
from nubo_runs import base_env, frozen_clock_env, make_args  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from build_steps import BUILD_JOBS, run_build_steps  # noqa: E402

SEED = 12345

SEARCH_GOAL_MS = 250.0   # a search from the first line, "well under a second"
APART_GOAL_MS = 100.0    # apart and overlap for any K and NOBJ, "well under 0.1 s"
READ_GOAL_MS = 50.0      # read: a check before a run, not a run
NEAR_CONSTANT_GOAL_S = 60.0  # of N.txt: the README's 35 s, with room for a loaded machine
FILE_GOAL = 1.0          # of W.txt over the printf build writing W, at most
TABLE_GOAL = 1.05        # nubo-seed table over nubo, at most

DEFAULT_RUNS = 15


def build(build_dir):
    steps = [
        ["cmake", "-S", REPO_ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
         "-DNUBO_BENCH=ON", "-DBUILD_TESTING=OFF", "-DNUBO_TEST_CLOCK=ON"],
        ["cmake", "--build", build_dir, "-j", BUILD_JOBS, "--target", "nubo", "nubo-seed",
         "nubo_reference", "nubo_frozen_clock", "nubo_empty_program"],
    ]
    status = run_build_steps(steps)
    if status != 0:
        raise SystemExit("build failed (status %d)" % status)
    return (os.path.join(build_dir, "nubo"), os.path.join(build_dir, "nubo-seed"),
            os.path.join(build_dir, "bench", "nubo_reference"),
            os.path.join(build_dir, "tests", "clock", "libnubo_frozen_clock.so"),
            os.path.join(build_dir, "bench", "nubo_empty_program"))


def timed(argv, stdin_path=None, env=None, status=0):
    """Seconds that one run of argv takes, stdout to /dev/null; fails the
    script on a status other than `status`."""
    with open(stdin_path or os.devnull, "rb") as stdin:
        start = time.perf_counter()
        result = subprocess.run(argv, stdin=stdin, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env or base_env())
        seconds = time.perf_counter() - start
    if result.returncode != status:
        raise SystemExit("FAIL: %s exited with status %d: %s"
                         % (" ".join(argv[:4]), result.returncode, result.stderr.decode(errors="replace")))
    return seconds


def alternate(runs, a, b):
    """Medians, in seconds, of runs of the callables a and b, alternating."""
    times_a, times_b = [], []
    for i in range(runs):
        first, second = (a, b) if i % 2 == 0 else (b, a)
        t_first, t_second = first(), second()
        if first is a:
            times_a.append(t_first)
            times_b.append(t_second)
        else:
            times_a.append(t_second)
            times_b.append(t_first)
    return statistics.median(times_a), statistics.median(times_b)


def seeds_found(nubo_seed, args, path):
    result = subprocess.run([nubo_seed, "of", path] + args, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=base_env())
    if result.returncode != 0:
        raise SystemExit("FAIL: nubo-seed of %s: %s" % (path, result.stderr.decode(errors="replace")))
    return [int(line.split(b" ", 1)[0]) for line in result.stdout.splitlines()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--runs", type=int, default=DEFAULT_RUNS)
    parser.add_argument("--build-dir", default=os.path.join(REPO_ROOT, "build-bench"))
    options = parser.parse_args()
    nubo, nubo_seed, reference, clock_lib, empty = build(options.build_dir)

    workload = make_args(WORKLOAD_COUNT, WORKLOAD_RANGES)
    narrow = make_args(40, [("0", "0.01")] * 7)
    equal = make_args(3, [("2.5", "2.5")] * 7)
    clock = frozen_clock_env(clock_lib, SEED)
    rows = []
    failures = 0
    with tempfile.TemporaryDirectory(prefix="nubo-seed-bench-") as tmp:
        table_path = os.path.join(tmp, "W.txt")
        with open(table_path, "wb") as table:
            subprocess.run([nubo] + workload, env=clock, stdout=table, check=True)
        with open(table_path, "rb") as table:
            first_lines = [table.readline() for _ in range(2)]
        files = {}
        for name, data in (("one", first_lines[0]), ("two", first_lines[0] + first_lines[1]),
                           ("narrow", subprocess.run([nubo] + narrow, env=clock, stdout=subprocess.PIPE,
                                                     check=True).stdout.splitlines(keepends=True)[0]),
                           ("equal", subprocess.run([nubo] + equal, env=clock, stdout=subprocess.PIPE,
                                                    check=True).stdout)):
            files[name] = os.path.join(tmp, name + ".txt")
            with open(files[name], "wb") as file:
                file.write(data)

        # What each search must find, checked before it is timed.
        checks = [("one", workload, [SEED]), ("two", workload, [SEED]), ("equal", equal, list(range(65536)))]
        for name, args, expected in checks:
            if seeds_found(nubo_seed, args, files[name]) != expected:
                print("FAIL: nubo-seed of %s does not find %s" % (name, expected[:3]))
                failures += 1
        narrow_found = seeds_found(nubo_seed, narrow, files["narrow"])
        if SEED not in narrow_found:
            print("FAIL: nubo-seed of the narrow line does not find seed %d" % SEED)
            failures += 1

        searches = [
            ("1", "of: the first line of W, 65536 seeds tried", workload, files["one"]),
            ("2", "of: the first two lines of W", workload, files["two"]),
            ("3", "of: a line %d seeds share, 40 lines looked ahead" % len(narrow_found), narrow, files["narrow"]),
            ("4", "of: equal bounds, all 65536 seeds listed", equal, files["equal"]),
        ]
        for number, name, args, path in searches:
            search, start = alternate(options.runs, lambda: timed([nubo_seed, "of", path] + args),
                                      lambda: timed([empty]))
            met = search * 1000 <= SEARCH_GOAL_MS
            rows.append((number, name, "%.1f ms (empty program %.1f ms, +%.1f ms)"
                         % (search * 1000, start * 1000, (search - start) * 1000),
                         "<= %.0f ms" % SEARCH_GOAL_MS, met))

        whole, printf = alternate(max(3, options.runs // 3),
                                  lambda: timed([nubo_seed, "of", table_path] + workload),
                                  lambda: timed([reference] + workload, env=clock))
        rows.append(("5", "of W.txt (10^6 lines) / printf build writing W", "%.2f (%.0f / %.0f ms)"
                     % (whole / printf, whole * 1000, printf * 1000), "<= %.1f" % FILE_GOAL,
                     whole / printf <= FILE_GOAL))

        seeded, plain = alternate(options.runs, lambda: timed([nubo_seed, "table", str(SEED)] + workload),
                                  lambda: timed([nubo] + workload, env=clock))
        rows.append(("6", "table SEED W / nubo W, >/dev/null", "%.2f (%.1f / %.1f ms)"
                     % (seeded / plain, seeded * 1000, plain * 1000), "<= %.2f" % TABLE_GOAL,
                     seeded / plain <= TABLE_GOAL))

        # apart and overlap: what they print checked first, then timed.
        ensemble = [
            ("7", "apart 2930 100000: the most for 10^5 objects", ["apart", "2930", "100000"], 0, 2930),
            ("8", "apart 65526 1: every seed but the close pairs'", ["apart", "65526", "1"], 0, 65526),
            ("9a", "overlap 0 42156 100000: 646860 draws shared", ["overlap", "0", "42156", "100000"], 1, 1),
            ("9b", "overlap 0 2 100000: none shared", ["overlap", "0", "2", "100000"], 0, 1),
        ]
        for number, name, argv, status, lines in ensemble:
            result = subprocess.run([nubo_seed] + argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, env=base_env())
            if result.returncode != status or result.stdout.count(b"\n") != lines:
                print("FAIL: nubo-seed %s: status %d, %d lines" % (" ".join(argv), result.returncode,
                                                                    result.stdout.count(b"\n")))
                failures += 1
                continue
            command, start = alternate(options.runs, lambda: timed([nubo_seed] + argv, status=status),
                                       lambda: timed([empty]))
            rows.append((number, name, "%.1f ms (empty program %.1f ms, +%.1f ms)"
                         % (command * 1000, start * 1000, (command - start) * 1000),
                         "<= %.0f ms" % APART_GOAL_MS, command * 1000 <= APART_GOAL_MS))
        read, start = alternate(options.runs, lambda: timed([nubo_seed, "read"] + workload),
                                lambda: timed([empty]))
        rows.append(("10", "read W", "%.1f ms (empty program %.1f ms, +%.1f ms)"
                     % (read * 1000, start * 1000, (read - start) * 1000), "<= %.0f ms" % READ_GOAL_MS,
                     read * 1000 <= READ_GOAL_MS))

        near = make_args(WORKLOAD_COUNT, [("0", "0")] * 6 + [("0", "4e-7")])
        near_path = os.path.join(tmp, "N.txt")
        near_head = os.path.join(tmp, "N1000.txt")
        with open(near_path, "wb") as table:
            subprocess.run([nubo] + near, env=clock, stdout=table, check=True)
        with open(near_path, "rb") as table, open(near_head, "wb") as head:
            head.write(b"".join(table.readline() for _ in range(1000)))
        if SEED not in seeds_found(nubo_seed, near, near_head):
            print("FAIL: nubo-seed of the near-constant table does not find seed %d" % SEED)
            failures += 1
        # One run each: the whole file takes half a minute.
        whole_near = timed([nubo_seed, "of", near_path] + near)
        head_near = timed([nubo_seed, "of", near_head] + near)
        rows.append(("11", "of N.txt (10^6 near-constant lines)", "%.1f s (first 1000 lines %.2f s)"
                     % (whole_near, head_near), "<= %.0f s" % NEAR_CONSTANT_GOAL_S,
                     whole_near <= NEAR_CONSTANT_GOAL_S))

    print("\n%-2s %-50s %-40s %-10s %s" % ("#", "figure", "measured", "goal", ""))
    for number, name, measured, goal, met in rows:
        print("%-2s %-50s %-40s %-10s %s" % (number, name, measured, goal, "met" if met else "MISS"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
