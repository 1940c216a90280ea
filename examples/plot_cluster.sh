#!/usr/bin/env bash
# Draws a nubo cluster as a PNG: x against y, each object coloured by its
# mass.
#
#   examples/plot_cluster.sh [OUT.png] [COUNT]
#
# OUT.png defaults to cluster.png, COUNT to 3000 objects. nubo is taken from
# $NUBO, else from PATH, else from ./build/nubo. Needs gnuplot (Debian:
# gnuplot-nox). The clock seeds the cluster; to redraw the same picture, run
# the script under a frozen clock, e.g.
#   TZ=UTC faketime -f '2011-07-15 08:53:20' examples/plot_cluster.sh docs/cluster.png
set -euo pipefail

out=${1:-cluster.png}
count=${2:-3000}
me=${0##*/}

fail() {
  printf '%s: %s\n' "$me" "$1" >&2
  exit "${2:-1}"
}

(($# <= 2)) || fail "usage: $me [OUT.png] [COUNT]" 2
# nubo reads any text as some count; refuse here what it would quietly read
# as zero or as something else than was meant.
[[ $count =~ ^[1-9][0-9]*$ ]] || fail "COUNT must be a positive whole number, not '$count'" 2

if [[ -n ${NUBO:-} ]]; then
  nubo=$NUBO
elif command -v nubo >/dev/null 2>&1; then
  nubo=$(command -v nubo)
elif [[ -x ./build/nubo ]]; then
  nubo=./build/nubo
else
  fail "nubo not found: set NUBO, put it on PATH or build it into ./build"
fi
[[ -x $nubo ]] || fail "$nubo is not an executable"
command -v gnuplot >/dev/null 2>&1 || fail "gnuplot not found (Debian package gnuplot-nox)"

# The ranges of nubo's worked example: positions in a 100-unit cube,
# velocities within 10, masses from 1 to 200.
x0=0 x1=100 y0=0 y1=100 m0=1 m1=200
ranges=("$x0" "$x1" "$y0" "$y1" 0 100 -10 10 -10 10 -10 10 "$m0" "$m1")

# gnuplot writes into a scratch folder first, so a failed run leaves no
# picture that looks finished.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/plot.gp" <<GNUPLOT
set terminal pngcairo size 900,820 enhanced font 'Sans,12'
set output '$scratch/cluster.png'
set title "{/:Bold nubo: $count objects}\\n{/*0.85 x, y in $x0..$x1, coloured by mass m in $m0..$m1}"
set xlabel 'x'
set ylabel 'y'
set cblabel 'mass m'
# Leave a margin, so that the objects on the edge of the range show whole.
set xrange [$x0 - 0.02 * ($x1 - $x0) : $x1 + 0.02 * ($x1 - $x0)]
set yrange [$y0 - 0.02 * ($y1 - $y0) : $y1 + 0.02 * ($y1 - $y0)]
set cbrange [$m0:$m1]
set size ratio -1
set key off
set tics out nomirror
set grid xtics ytics back linetype 1 linecolor rgb '#e4e4e4' linewidth 0.8
set border 3 lw 1.2
# A perceptually even palette from dark purple (light) to yellow (heavy).
set palette defined (0 '#440154', 1 '#3b528b', 2 '#21918c', 3 '#5ec962', 4 '#fde725')
plot '/dev/stdin' using 1:2:7 with points pointtype 7 pointsize 0.6 linecolor palette
GNUPLOT

"$nubo" "$count" "${ranges[@]}" | gnuplot "$scratch/plot.gp"
mv -f "$scratch/cluster.png" "$out"
