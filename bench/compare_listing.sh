#!/usr/bin/env bash
# The listing of a build (bench/list_sources: Basic::ListFiles, recursive, sorted) beside an
# unsorted `ls -U -R` of the same tree, whole process each, in alternating pairs; prints the
# medians and the median of the ratios of the pairs.
#   bash bench/compare_listing.sh [files] [runs]   # default 100000 21
#   ZENTAB_BUILD      the build directory (default build/dev)
#   ZENTAB_BENCH_DIR  where the sources go (default /tmp; shared with compare_build_cat.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/pairs.sh

files=${1:-100000}
runs=${2:-21}
build=${ZENTAB_BUILD:-build/dev}
sources=${ZENTAB_BENCH_DIR:-/tmp}/zentab-compare-$files/sources

cmake --build "$build" --target list_sources bench_build > /dev/null
if [ ! -d "$sources" ]; then
    "$build/bench/bench_build" --sources "$files" "$sources"
fi

run_list() {
    local start=$EPOCHREALTIME
    "$build/bench/list_sources" "$sources" > /dev/null
    echo "$start $EPOCHREALTIME"
}
run_ls() {
    local start=$EPOCHREALTIME
    ls -U -R "$sources" > /dev/null
    echo "$start $EPOCHREALTIME"
}

time_pairs run_list run_ls "$runs"
echo "$files sources, $runs pairs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "list_sources: median $first_ms ms ($("$build/bench/list_sources" "$sources"))"
echo "ls -U -R: median $second_ms ms"
echo "listing / ls -U (median of the pairs): $ratio"
