#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo) and runs all of them, each printing its own figures:
# library save/load, the whole build, the texture packer (with the side-by-side comparison
# against the npm packers when node is installed) and the image readers.
# Usage: bash scripts/bench.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

quick=()
if [ "${1:-}" = "--quick" ]; then
    quick=(--quick)
fi

cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target bench_library bench_build bench_packer pack_list \
    bench_ImageReaders

echo "== Library save and load"
./build/dev/bench/bench_library
echo "== Whole build"
./build/dev/bench/bench_build "${quick[@]}"
echo "== Texture packer"
./build/dev/bench/bench_packer
if command -v node > /dev/null && command -v npm > /dev/null; then
    echo "== Packers side by side (whole process, 10,000 images)"
    bash bench/compare_packers.sh 10000 5 small
    bash bench/compare_packers.sh 10000 5 mixed
else
    echo "== Packers side by side: skipped (needs node and npm)"
fi
echo "== Image readers"
./build/dev/bench/bench_ImageReaders
