#!/usr/bin/env bash
# The whole process of `zentab build` (a new library each time: start, listing, reading,
# building, saving with its fsync, exit) beside its floor: reading the same source files with
# one cat per core, then writing and fsyncing as many bytes as the built library holds (dd
# conv=fsync into a new file beside it). The two run in turn, A B A B ..., so that a change in
# the machine's speed touches both; prints the median wall time of each and the median of the
# ratios of the pairs.
# Usage: bash bench/compare_build_floor.sh [files] [runs]   (default 10000 21)
#   ZENTAB_BUILD      the build directory (default build/dev)
#   ZENTAB_BENCH_DIR  where the sources and the library go (default /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/pairs.sh

files=${1:-10000}
runs=${2:-21}
build=${ZENTAB_BUILD:-build/dev}
zentab=$build/src/cli/zentab
work=${ZENTAB_BENCH_DIR:-/tmp}/zentab-floor-$files
sources=$work/sources
library=$work/bench.igcl
floor_file=$work/floor.bin
cores=$(nproc)

cmake --build "$build" --target zentab bench_build > /dev/null
if [ ! -d "$sources" ]; then
    "$build/bench/bench_build" --sources "$files" "$sources"
fi
rm -f "$library"
"$zentab" build "$sources" "$library" > /dev/null 2>&1
bytes=$(stat -c %s "$library")

run_build() {
    rm -f "$library"
    local start=$EPOCHREALTIME
    "$zentab" build "$sources" "$library" > /dev/null 2>&1
    echo "$start $EPOCHREALTIME"
}

run_floor() {
    rm -f "$floor_file"
    local start=$EPOCHREALTIME
    find "$sources" -type f -print0 | xargs -0 -P"$cores" cat > /dev/null
    dd if=/dev/zero of="$floor_file" bs=4M count="$bytes" iflag=count_bytes conv=fsync status=none
    echo "$start $EPOCHREALTIME"
}

time_pairs run_build run_floor "$runs"
echo "$files sources, first build, $runs pairs, $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "zentab build: median $first_ms ms"
echo "floor (find | xargs -P$cores cat, then dd $bytes bytes conv=fsync): median $second_ms ms"
echo "build / floor (median of the pairs): $ratio"
rm -f "$library" "$floor_file"
