#!/usr/bin/env bash
# Builds zentab and runs every test: the normal build (warnings are errors), then the
# AddressSanitizer + UndefinedBehaviorSanitizer build of the core and command-line tests, then
# the fuzzers (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# The presets are in CMakePresets.json (build/dev, build/asan); the dev build of CI has
# warnings as errors, which the asan preset has always.
cmake --preset dev -DZENTAB_WERROR=ON
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The fuzzers (clang, in build/fuzz): every seed and regression input once, then each
# target fuzzed for 30 s, all in parallel.
FUZZ_JOBS="$jobs" bash scripts/fuzz.sh ci 30
