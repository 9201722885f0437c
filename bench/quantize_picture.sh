#!/usr/bin/env bash
# Writes docs/quantize.png, the README's picture of the quantize rules: a crop of a gradient
# at 4x zoom, the source and truncate, round, ordered and diffusion side by side (A4R4G4B4).
# Usage: bash bench/quantize_picture.sh   (ZENTAB_BUILD: the build directory, default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZENTAB_BUILD:-build/dev}
cmake --build "$build" --target quantize_quality > /dev/null
"$build/bench/quantize_quality" --picture docs/quantize.png
