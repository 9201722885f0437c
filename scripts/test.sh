#!/usr/bin/env bash
# Builds zentab and runs every test: the normal build (warnings are errors), then the
# AddressSanitizer + UndefinedBehaviorSanitizer build of the core and command-line tests, then
# the fuzzers (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build/dev -G Ninja -DZENTAB_WERROR=ON
cmake --build build/dev -j "$jobs"
ctest --test-dir build/dev --output-on-failure --no-tests=error -j "$jobs"

cmake -S . -B build/asan -G Ninja -DZENTAB_WERROR=ON -DZENTAB_SANITIZE=ON \
    -DZENTAB_BUILD_GUI=OFF -DZENTAB_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$jobs"

# The fuzzers (clang, in build/fuzz): every seed and regression input once, then each
# target fuzzed for 30 s, all in parallel.
FUZZ_JOBS="$jobs" bash scripts/fuzz.sh ci 30
