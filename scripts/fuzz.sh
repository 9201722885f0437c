#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build/fuzz and runs them.
#
#   scripts/fuzz.sh <target> <seconds> [libFuzzer options...]
#       fuzz one target (tga, ktr, png, library, configuration, edits, sourcename) for that
#       many seconds; the corpus it grows is kept in build/fuzz/corpus/<target>, inputs that
#       fail go to build/fuzz/findings/<target>/ (copy them to fuzz/regressions/<target>/ once
#       fixed)
#   scripts/fuzz.sh replay [target...]
#       run every seed and regression input once (-runs=0)
#   scripts/fuzz.sh ci <seconds>
#       replay all targets, then fuzz them all in parallel for that many seconds each
#   scripts/fuzz.sh seeds
#       write the seed corpora fuzz/corpus/<target> again from the project's fixtures
#
# Exits non-zero when any run fails. FUZZ_JOBS sets the build's parallelism (default 8).
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(tga ktr png library configuration edits sourcename)
build=build/fuzz
jobs=${FUZZ_JOBS:-8}

build_fuzzers() {
    cmake --preset fuzz >/dev/null # configures $build
    local names=(zentab_fuzz_seeds) t
    for t in "${targets[@]}"; do
        names+=("zentab_fuzz_$t")
    done
    cmake --build --preset fuzz -j "$jobs" --target "${names[@]}"
}

check_target() {
    local t
    for t in "${targets[@]}"; do
        [ "$t" = "$1" ] && return 0
    done
    echo "unknown target '$1' (expected one of: ${targets[*]})" >&2
    exit 2
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

replay() {
    local t=$1
    local dirs=(fuzz/corpus/"$t")
    [ -d fuzz/regressions/"$t" ] && dirs+=(fuzz/regressions/"$t")
    local log="$build/replay-$t.log"
    if "$build/fuzz/zentab_fuzz_$t" -runs=0 "${dirs[@]}" >"$log" 2>&1; then
        echo "$t: replayed $(find "${dirs[@]}" -type f | wc -l) seed and regression inputs"
    else
        echo "$t: REPLAY FAILED, see $log" >&2
        tail -n 30 "$log" >&2
        return 1
    fi
}

fuzz() {
    local t=$1 seconds=$2
    shift 2
    local corpus="$build/corpus/$t" findings="$build/findings/$t/"
    mkdir -p "$corpus" "$findings"
    local dirs=("$corpus" fuzz/corpus/"$t")
    [ -d fuzz/regressions/"$t" ] && dirs+=(fuzz/regressions/"$t")
    local log="$build/fuzz-$t.log"
    local status=0
    "$build/fuzz/zentab_fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings" "$@" "${dirs[@]}" >"$log" 2>&1 ||
        status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "$t: ${runs:-0} executions in $seconds s, no findings (corpus: $(find "$corpus" -type f | wc -l) inputs)"
    else
        echo "$t: FINDING after ${runs:-?} executions; input saved in $findings, log in $log" >&2
        grep -E 'zentab fuzz|ERROR|SUMMARY' "$log" | head -n 10 >&2 || true
        return 1
    fi
}

case "${1:-}" in
replay)
    shift
    build_fuzzers
    [ $# -eq 0 ] && set -- "${targets[@]}"
    failed=0
    for t in "$@"; do
        check_target "$t"
        replay "$t" || failed=1
    done
    exit "$failed"
    ;;
ci)
    seconds=${2:?usage: scripts/fuzz.sh ci <seconds>}
    build_fuzzers
    failed=0
    for t in "${targets[@]}"; do
        replay "$t" || failed=1
    done
    pids=()
    for t in "${targets[@]}"; do
        fuzz "$t" "$seconds" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    exit "$failed"
    ;;
seeds)
    build_fuzzers
    "$build/fuzz/zentab_fuzz_seeds" fuzz/corpus
    ;;
"" | -h | --help)
    sed -n '2,17p' "$0"
    exit 2
    ;;
*)
    t=$1
    seconds=${2:?usage: scripts/fuzz.sh <target> <seconds> [libFuzzer options...]}
    shift 2
    check_target "$t"
    build_fuzzers
    fuzz "$t" "$seconds" "$@"
    ;;
esac
