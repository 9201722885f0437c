#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo) and runs all of them, each printing its own figures:
# library save/load, the whole build, the whole CLI process beside a parallel cat of its
# sources, the watch mode's rebuild after a saved source, the texture packer (with the
# side-by-side comparison against the npm packers when node is installed), the image readers
# and the main window's build and library views beside the core.
# Usage: bash scripts/bench.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh dev

quick=()
pairs=21
if [ "${1:-}" = "--quick" ]; then
    quick=(--quick)
    pairs=5
fi

cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target bench_library bench_build bench_packer pack_list \
    bench_ImageReaders bench_build_view bench_lint bench_diff list_sources zentab

echo "== Library save and load"
./build/dev/bench/bench_library
echo "== Whole build"
./build/dev/bench/bench_build "${quick[@]}"
echo "== Whole CLI process beside cat (10,000 sources)"
bash bench/compare_build_cat.sh 10000 "$pairs" first
bash bench/compare_build_cat.sh 10000 "$pairs" rebuild
echo "== Whole CLI process beside its floor: cat of the sources, write and fsync of the library"
bash bench/compare_build_floor.sh 10000 "$pairs"
echo "== The listing beside ls -U (100,000 sources)"
bash bench/compare_listing.sh 100000 "$pairs"
echo "== Lint beside the build"
./build/dev/bench/bench_lint "${quick[@]}"
echo "== Watch mode: saved source to rebuilt library (10,000 sources)"
bash bench/watch_latency.sh 10000 "$pairs" 200 50
echo "== zentab check beside zentab build (10,000 sources)"
bash bench/compare_build_check.sh 10000 "$pairs" same
bash bench/compare_build_check.sh 10000 "$pairs" changed
echo "== zentab diff beside the load of both libraries (10,000 objects)"
./build/dev/bench/bench_diff "${quick[@]}"
echo "== Texture packer"
./build/dev/bench/bench_packer
if command -v node > /dev/null && command -v npm > /dev/null; then
    echo "== Packers side by side (whole process, 10,000 images)"
    bash bench/compare_packers.sh 10000 5 small
    bash bench/compare_packers.sh 10000 5 mixed
    echo "== The packer beside shelf next-fit (100,000 tiny images, pairs)"
    bash bench/compare_packer_shelf.sh 100000 "$pairs" tiny
else
    echo "== Packers side by side: skipped (needs node and npm)"
fi
echo "== Image readers"
./build/dev/bench/bench_ImageReaders
echo "== Main window beside the core (offscreen)"
QT_QPA_PLATFORM=offscreen ./build/dev/bench/bench_build_view "${quick[@]}"
