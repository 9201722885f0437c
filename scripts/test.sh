#!/usr/bin/env bash
# Builds zentab and runs every test: the normal build (warnings are errors), then the
# AddressSanitizer + UndefinedBehaviorSanitizer build of the core and command-line tests, then
# the fuzzers (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# The Windows cross build runs as one test of the dev tests (windows_build): all cores.
export ZENTAB_WINDOWS_JOBS="$jobs"

# The presets are in CMakePresets.json (build/ci, build/asan); both have warnings as errors.
# The dev tests include the Windows build (zentab.exe and the core and command-line tests,
# cross-built with mingw-w64 and run under Wine, tests/windows): the tools must be there.
for tool in x86_64-w64-mingw32-g++-posix /usr/lib/wine/wine64; do
    if ! command -v "$tool" >/dev/null; then
        echo "scripts/test.sh: $tool is missing after scripts/install-deps.sh;" \
            "the Windows tests cannot run" >&2
        exit 1
    fi
done
# The ci preset is the dev build at -O1 without debug information, in build/ci: it compiles in
# little more than half the time, which a two-core machine feels, and no test reads either
# (the sanitizer build keeps its debug information; build/dev stays as a developer set it).
cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The fuzzers (clang, in build/fuzz): every seed and regression input once, then each
# target fuzzed for 30 s, all in parallel.
FUZZ_JOBS="$jobs" bash scripts/fuzz.sh ci 30
