#!/usr/bin/env bash
# The whole process of `zentab check` beside `zentab build` on the same sources and library,
# in turn, A B A B ..., so that a change in the machine's speed touches both; prints the
# median wall time of each and the median of the ratios of the pairs (check / build).
# Usage: bash bench/compare_build_check.sh [files] [runs] [same|changed]   (default 10000 21 same)
#   same:    the library holds what the build makes: the build finds it up to date, the
#            check exits 0
#   changed: one source differs from the library each time: the build writes the library
#            (with its fsync), the check exits 3
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/pairs.sh

files=${1:-10000}
runs=${2:-21}
mode=${3:-same}
case "$mode" in
same | changed) ;;
*)
    echo "usage: bash bench/compare_build_check.sh [files] [runs] [same|changed]" >&2
    exit 2
    ;;
esac
build=build/dev
zentab=$build/src/cli/zentab
work=${ZENTAB_BENCH_DIR:-/tmp}/zentab-check-$files
sources=$work/sources
library=$work/bench.igcl
reference=$work/reference.igcl

cmake --build "$build" --target zentab bench_build > /dev/null
if [ ! -d "$sources" ]; then
    "$build/bench/bench_build" --sources "$files" "$sources"
fi
# The library as built from the sources; in changed mode, from all sources but one changed
# picture, so that every run finds one object to update.
first=$(find "$sources" -name '*.tga' | sort | sed -n 1p)
rm -f "$library"
"$zentab" build "$sources" "$library" > /dev/null 2>&1
if [ "$mode" = changed ]; then
    cp "$first" "$work/first.tga"
    printf '\xff' | dd of="$first" bs=1 seek=$(($(stat -c %s "$first") - 1)) conv=notrunc \
        status=none
    "$zentab" build "$sources" "$library" > /dev/null 2>&1
    cp "$work/first.tga" "$first"
fi
cp "$library" "$reference"

run_build() {
    cp "$reference" "$library"
    local start=$EPOCHREALTIME
    "$zentab" build "$sources" "$library" > /dev/null 2>&1
    echo "$start $EPOCHREALTIME"
}

run_check() {
    cp "$reference" "$library"
    local start=$EPOCHREALTIME
    "$zentab" check "$sources" "$library" > /dev/null 2>&1 || true
    echo "$start $EPOCHREALTIME"
}

time_pairs run_check run_build "$runs"
check_ms=$first_ms
build_ms=$second_ms
echo "$files sources, library $mode, $runs pairs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "zentab build: median $build_ms ms"
echo "zentab check: median $check_ms ms"
echo "check / build (median of the pairs): $ratio"
rm -f "$library" "$reference" "$work/first.tga"
