"""The pictures of the benchmarks: the time of a run against its size,
for nubo, the printf build and cat of the same bytes, drawn with gnuplot.
"""

import os
import shutil
import statistics
import subprocess

from argument_sets import WORKLOAD_RANGES
from nubo_runs import make_args
from timing import MeasureError, machine_note, pairs_for

CURVE_COUNTS = tuple(10 ** k for k in range(8))
# The curve takes about this long per count at the default runs.
CURVE_SECONDS = 6.0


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
