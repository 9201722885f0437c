#!/usr/bin/env bash
# zentab's packer (bench/pack_list) beside the shelf next-fit packer of compare_packers.sh
# (shelf-pack under node: tallest first, a texture closed when a rectangle does not fit), on
# the same generated list, in alternating pairs: the medians of the packing alone (as each
# prints it) and of the whole process, and the median of the ratios of the pairs.
#   bash bench/compare_packer_shelf.sh [count] [runs] [small|mixed|tiny]   # default 100000 11 tiny
#   ZENTAB_BUILD  the build directory holding bench/pack_list (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/pairs.sh
source bench/pack_lists.sh

count=${1:-100000}
runs=${2:-11}
kind=${3:-tiny}
build=${ZENTAB_BUILD:-build/dev}
pack_list="$build/bench/pack_list"
if [ ! -x "$pack_list" ]; then
    echo "compare_packer_shelf: $pack_list not found; build first (cmake --build $build --target pack_list)" >&2
    exit 1
fi
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
    echo "compare_packer_shelf: needs node and npm (Debian package nodejs)" >&2
    exit 1
fi
if [ ! -d bench/npm/node_modules/shelf-pack ]; then
    (cd bench/npm && npm install --no-audit --no-fund --no-package-lock --silent)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list="$work/list.txt"
write_pack_list "$kind" "$count" "$list"

# Each prints "start end" for pairs.sh and keeps its own line (with the packing alone).
run_zentab() {
    local t0=$EPOCHREALTIME
    "$pack_list" "$list" > "$work/zentab.line"
    echo "$t0 $EPOCHREALTIME"
    awk '{ print $(NF - 1) }' "$work/zentab.line" >> "$work/zentab.ms"
}
run_shelf() {
    local t0=$EPOCHREALTIME
    node bench/npm/pack_list.mjs shelf "$list" > "$work/shelf.line"
    echo "$t0 $EPOCHREALTIME"
    awk '{ print $(NF - 1) }' "$work/shelf.line" >> "$work/shelf.ms"
}

echo "$count $kind rectangles, $runs pairs; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
time_pairs run_zentab run_shelf "$runs"
# The first line of each file is the uncounted run.
zentab_pack=$(tail -n +2 "$work/zentab.ms" | median)
shelf_pack=$(tail -n +2 "$work/shelf.ms" | median)
pack_ratio=$(paste <(tail -n +2 "$work/zentab.ms") <(tail -n +2 "$work/shelf.ms") |
    awk '{ printf "%.4f\n", $1 / $2 }' | median)
echo "zentab: $(cat "$work/zentab.line")"
echo "shelf:  $(cat "$work/shelf.line")"
printf 'packing alone: zentab %s ms, shelf %s ms, zentab / shelf %.2f (median of the pairs)\n' \
    "$zentab_pack" "$shelf_pack" "$pack_ratio"
printf 'whole process: zentab %.1f ms, shelf %.1f ms, zentab / shelf %.2f (median of the pairs)\n' \
    "$first_ms" "$second_ms" "$ratio"
