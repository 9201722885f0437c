#!/usr/bin/env bash
# Cross-builds the Windows programs the Wine tests run (zentab.exe, the test binary and the
# file holder) into build_dir, with the settings of the windows-release preset but -O2 (the
# packaged zentab.exe keeps -O3; -O2 compiles a fifth faster, which a two-core machine feels,
# and no test depends on the optimisation level), and starts zentab.exe once: the first
# program in a Wine prefix creates it (a few seconds), which the tests that run in parallel
# next must not all do at once.
set -euo pipefail
source_dir=$1
build_dir=$2
wine=$3
cmake -S "$source_dir" -B "$build_dir" -G Ninja \
    --toolchain "$source_dir/cmake/toolchain-mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DZENTAB_WERROR=ON \
    -DZENTAB_BUILD_GUI=OFF \
    -DZENTAB_BUILD_BENCH=OFF -DZENTAB_BUILD_SAMPLES=OFF -DZENTAB_INSTALL=OFF \
    -DBUILD_TESTING=ON >/dev/null
cmake --build "$build_dir" -j "${ZENTAB_WINDOWS_JOBS:-2}" \
    --target zentab zentab_tests zentab_hold_file
if [ -n "${WINEPREFIX:-}" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
fi
"$wine" "$build_dir/src/cli/zentab.exe" --version >/dev/null 2>&1
