#!/usr/bin/env bash
# The layering is what the build enforces, so prove that it does: in copies
# of the source tree, plant one wrong-way include at a time and expect the
# build of nubo and of every header on its own (all_verify_interface_header_sets)
# to fail on that include; a clean copy must build. Exits non-zero unless
# every planted include is refused and the clean copy builds.
#
#   tests/layering/check_wrong_way_includes.sh [JOBS]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${1:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# copy_tree DEST: the source tree without its build trees and history.
copy_tree() {
  mkdir -p "$1"
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$1" -xf -
}

# build TREE LOG: configures and builds TREE as a packager would (no tests),
# the header sets included; returns the build's status.
build() {
  { cmake -S "$1" -B "$1/build" -DNUBO_WERROR=ON -DBUILD_TESTING=OFF </dev/null &&
    cmake --build "$1/build" -j "$jobs" --target nubo all_verify_interface_header_sets; } >"$2" 2>&1
}

failures=0
fail() {
  printf 'check_wrong_way_includes: %s\n' "$*" >&2
  failures=$((failures + 1))
}

copy_tree "$work/clean"
if build "$work/clean" "$work/clean.log"; then
  echo "clean tree: builds, every header on its own"
else
  cat "$work/clean.log" >&2
  fail "the clean tree does not build"
fi

# name | file | line planted at its end | text the failed build must show
cases=(
  'platform header includes lines/|src/platform/spin_hint.hpp|#include "lines/text_table.hpp"|lines/text_table.hpp'
  'stream includes a higher layer|src/stream/output_stream.cpp|#include "run/run_plan.hpp"|run/run_plan.hpp'
  'the draw arithmetic of arith/ includes generator/ above it|src/arith/draw_arithmetic.hpp|#include "generator/random_source.hpp"|generator/random_source.hpp'
  'generator includes front/|src/generator/draw.hpp|#include "front/usage.hpp"|front/usage.hpp'
  'front includes seed/, the layer of nubo-seed above it|src/front/usage.cpp|#include "seed/seed_search.hpp"|seed/seed_search.hpp'
  'an include climbs out with ../|src/stream/output_stream.hpp|#include "../lines/text_table.hpp"|climbs out of its folder'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name file line expected <<<"$entry"
  tree=$work/planted
  rm -rf "$tree"
  copy_tree "$tree"
  printf '%s\n' "$line" >>"$tree/$file"
  if build "$tree" "$work/planted.log"; then
    fail "$name ($file: $line): the build passed"
  elif ! grep -qF -- "$expected" "$work/planted.log"; then
    cat "$work/planted.log" >&2
    fail "$name ($file: $line): the build failed, but not on the planted include"
  else
    echo "$name: refused"
  fi
done

if ((failures > 0)); then
  printf 'check_wrong_way_includes: %d check(s) failed\n' "$failures" >&2
  exit 1
fi
echo "check_wrong_way_includes: every wrong-way include was refused"
