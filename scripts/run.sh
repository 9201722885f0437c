#!/usr/bin/env bash
# Builds zentab and runs the main job on the bundled samples: builds the sample libraries
# and prints their build logs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build/dev -G Ninja
cmake --build build/dev -j "$(nproc)" --target zentab

out=samples/out
mkdir -p "$out"
./build/dev/src/cli/zentab build samples/interface "$out/interface.igcl"
