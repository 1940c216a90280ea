#!/usr/bin/env bash
# Draws a nubo cluster as a PNG: x against y, each object coloured by its
# mass.
#
#   plot_cluster.sh [OUT.png [COUNT [x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1]]]
#
# OUT.png defaults to cluster.png, COUNT to 3000 objects, the fourteen bounds
# to those of the README's worked example (positions in 0..100, velocities in
# -10..10, masses in 1..200); they are given to nubo as they are. Runs from
# any folder. nubo is taken from $NUBO, else from PATH, else from the build
# folder of the source tree this script belongs to (build/nubo). Needs
# gnuplot (Debian package gnuplot-nox). The clock seeds the cluster; to redraw
# the same picture, run the script under a frozen clock, e.g.
#   TZ=UTC faketime -f '2011-07-15 08:53:20' examples/plot_cluster.sh doc/cluster.png 3000
# The picture says how it was made: a PNG text chunk "nubo-plot" holds the
# checksums of the table drawn and of the gnuplot program that drew it, so
# that a picture can be checked against what this script makes now.
set -euo pipefail

me=${0##*/}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  printf '%s: %s\n' "$me" "$1" >&2
  exit "${2:-1}"
}

usage="usage: $me [OUT.png [COUNT [x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1]]]"
(($# <= 2 || $# == 16)) || fail "$usage" 2
out=${1:-cluster.png}
count=${2:-3000}
if (($# == 16)); then
  ranges=("${@:3}")
else
  ranges=(0 100 0 100 0 100 -10 10 -10 10 -10 10 1 200)
fi

# nubo reads any text as some number; refuse here what it would quietly read
# as zero or as something else than was meant, and what gnuplot, which is
# given the x, y and m bounds for its axes, could not read.
[[ $count =~ ^[1-9][0-9]*$ ]] || fail "COUNT must be a positive whole number, not '$count'" 2
number='^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$'
for bound in "${ranges[@]}"; do
  [[ $bound =~ $number ]] || fail "bounds must be decimal numbers, not '$bound'" 2
done
x0=${ranges[0]} x1=${ranges[1]} y0=${ranges[2]} y1=${ranges[3]} m0=${ranges[12]} m1=${ranges[13]}

if [[ -n ${NUBO:-} ]]; then
  nubo=$NUBO
elif command -v nubo >/dev/null 2>&1; then
  nubo=$(command -v nubo)
elif [[ -x $here/../build/nubo ]]; then
  nubo=$(cd "$here/../build" && pwd)/nubo
else
  fail "nubo not found: set NUBO, put it on PATH or build it into $(cd "$here/.." && pwd)/build"
fi
[[ -x $nubo ]] || fail "$nubo is not an executable"
command -v gnuplot >/dev/null 2>&1 || fail "gnuplot not found (Debian package gnuplot-nox)"

# gnuplot writes into a scratch folder first, so a failed run leaves no
# picture that looks finished.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The gnuplot program: everything that decides the picture but the table.
cat >"$scratch/plot.gp" <<GNUPLOT
set terminal pngcairo size 900,820 enhanced font 'Sans,12'
set title "{/:Bold nubo: $count objects}\\n{/*0.85 x in $x0..$x1, y in $y0..$y1, coloured by mass m in $m0..$m1}"
set xlabel 'x'
set ylabel 'y'
set cblabel 'mass m'
# Each axis runs from the smaller bound to the larger (a reversed range is
# drawn the usual way round) with a margin, so that the objects on its edges
# show whole; equal bounds get a margin of their own.
low(a, b) = a < b ? a : b
high(a, b) = a < b ? b : a
margin(a, b) = a == b ? (a == 0 ? 1 : abs(a) * 0.02) : 0.02 * (high(a, b) - low(a, b))
set xrange [low($x0, $x1) - margin($x0, $x1) : high($x0, $x1) + margin($x0, $x1)]
set yrange [low($y0, $y1) - margin($y0, $y1) : high($y0, $y1) + margin($y0, $y1)]
set cbrange [low($m0, $m1) : high($m0, $m1) + ($m0 == $m1 ? margin($m0, $m1) : 0)]
set key off
set tics out nomirror
set grid xtics ytics back linetype 1 linecolor rgb '#e4e4e4' linewidth 0.8
set border 3 lw 1.2
# A perceptually even palette from dark purple (light) to yellow (heavy).
set palette defined (0 '#440154', 1 '#3b528b', 2 '#21918c', 3 '#5ec962', 4 '#fde725')
plot '$scratch/table.txt' using 1:2:7 with points pointtype 7 pointsize 0.6 linecolor palette
GNUPLOT

"$nubo" "$count" "${ranges[@]}" >"$scratch/table.txt"
gnuplot -e "set output '$scratch/cluster.png'" "$scratch/plot.gp"

# png_text_chunk KEYWORD TEXT: writes a PNG tEXt chunk: its length, its type
# and data (KEYWORD, a zero byte, TEXT) and their CRC-32, which is the one
# gzip keeps in its trailer, least significant byte first.
png_text_chunk() {
  printf 'tEXt%s\0%s' "$1" "$2" >"$scratch/chunk"
  local length crc
  length=$(($(wc -c <"$scratch/chunk") - 4))
  read -r -a crc < <(gzip -c <"$scratch/chunk" | tail -c 8 | head -c 4 | od -An -tx1)
  printf "$(printf '\\x%02x' $((length >> 24 & 255)) $((length >> 16 & 255)) $((length >> 8 & 255)) \
    $((length & 255)))"
  cat "$scratch/chunk"
  printf "\\x${crc[3]}\\x${crc[2]}\\x${crc[1]}\\x${crc[0]}"
}

# The chunk goes right after the header chunk, which ends at byte 33: the
# 8-byte signature, then length, type, 13 bytes of header and CRC.
sum() { sha256sum "$1" | cut -d ' ' -f 1; }
gp_sum=$(sed "s|$scratch/table.txt|TABLE|" "$scratch/plot.gp" | sha256sum | cut -d ' ' -f 1)
{
  head -c 33 "$scratch/cluster.png"
  png_text_chunk nubo-plot "plot_cluster.sh; table sha256 $(sum "$scratch/table.txt"); gnuplot program sha256 $gp_sum"
  tail -c +34 "$scratch/cluster.png"
} >"$scratch/marked.png"
mv -f "$scratch/marked.png" "$out"
