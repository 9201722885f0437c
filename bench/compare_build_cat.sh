#!/usr/bin/env bash
# The whole process of `zentab build` (start to exit, the save with its fsync included) beside
# reading the same source files with one cat per core. The two run in turn, A B A B ..., so
# that a change in the machine's speed touches both; prints the median wall time of each and
# the median of the ratios of the pairs.
# Usage: bash bench/compare_build_cat.sh [files] [runs] [first|rebuild]   (default 10000 21 first)
#   first:   the library is deleted before each build (a new library)
#   rebuild: the library of the previous run is loaded and built again
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/pairs.sh

files=${1:-10000}
runs=${2:-21}
mode=${3:-first}
case "$mode" in
first) label="first build" ;;
rebuild) label="rebuild" ;;
*)
    echo "usage: bash bench/compare_build_cat.sh [files] [runs] [first|rebuild]" >&2
    exit 2
    ;;
esac
build=build/dev
zentab=$build/src/cli/zentab
work=${ZENTAB_BENCH_DIR:-/tmp}/zentab-compare-$files
sources=$work/sources
library=$work/bench.igcl
cores=$(nproc)

cmake --build "$build" --target zentab bench_build > /dev/null
if [ ! -d "$sources" ]; then
    "$build/bench/bench_build" --sources "$files" "$sources"
fi

run_build() {
    if [ "$mode" = first ]; then
        rm -f "$library"
    fi
    local start=$EPOCHREALTIME
    "$zentab" build "$sources" "$library" > /dev/null 2>&1
    echo "$start $EPOCHREALTIME"
}

run_cat() {
    local start=$EPOCHREALTIME
    find "$sources" -type f -print0 | xargs -0 -P"$cores" cat > /dev/null
    echo "$start $EPOCHREALTIME"
}

time_pairs run_build run_cat "$runs"
build_ms=$first_ms
cat_ms=$second_ms
echo "$files sources, $label, $runs pairs, $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "zentab build: median $build_ms ms"
echo "find | xargs -P$cores cat: median $cat_ms ms"
echo "build / cat (median of the pairs): $ratio"
rm -f "$library"
