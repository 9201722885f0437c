#!/usr/bin/env bash
# Times whole builds (zentab build, interface library, cropping on, 16-bit) with each opt-in
# output choice beside the plain build of the same sources, and counts the textures.
# Usage: bash bench/output_choices.sh [quantize|alias] [runs]
#   quantize  10,000 small sources (bench_build --sources), one build per --quantize rule
#   alias     2,000 small sources of which 20 % are copies of another, with and without
#             --alias-identical
#   ZENTAB_BUILD  the build directory (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-quantize}
runs=${2:-5}
build=${ZENTAB_BUILD:-build/dev}
zentab="$build/src/cli/zentab"
sources_tool="$build/bench/bench_build"
for tool in "$zentab" "$sources_tool"; do
    if [ ! -x "$tool" ]; then
        echo "output_choices: $tool not found; build first (cmake --build $build)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
: > "$work/config.txt"
trap 'rm -rf "$work"' EXIT
now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

# Builds $work/src with the options given, $runs times; prints the best time and the textures.
time_build() {
    local label=$1
    shift
    local best="" line=""
    for ((i = 0; i < runs; ++i)); do
        rm -f "$work/out.igcl"
        local t0 t1
        t0=$(now_ms)
        line=$("$zentab" build "$work/src" "$work/out.igcl" --crop -q --config "$work/config.txt" "$@" 2>&1 | tail -1)
        t1=$(now_ms)
        best=$(awk -v a="$best" -v b="$(awk -v x="$t0" -v y="$t1" 'BEGIN { print y - x }')" \
            'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    printf '%-22s %8.1f ms (best of %d)   %s\n' "$label" "$best" "$runs" "$(echo "${line#zentab build: }" | sed "s|$work/||")"
}

case $what in
quantize)
    "$sources_tool" --sources 10000 "$work/src" > /dev/null
    echo "10000 sources, $(nproc) cores, $(uname -m); whole process per build"
    time_build "truncate (plain)"
    for rule in round ordered diffusion; do
        time_build "--quantize $rule" --quantize "$rule"
    done
    time_build "--quantize diffusion+a" --quantize diffusion --quantize-alpha
    ;;
alias)
    "$sources_tool" --sources 2000 "$work/src" > /dev/null
    # Every fifth source becomes a copy of the one before it in name order.
    mapfile -t files < <(find "$work/src" -name '*.tga' | sort)
    for ((i = 1; i < ${#files[@]}; i += 5)); do
        cp "${files[i - 1]}" "${files[i]}"
    done
    echo "2000 sources, $(( (${#files[@]} + 3) / 5 )) of them copies; $(nproc) cores, $(uname -m)"
    time_build "plain"
    time_build "--alias-identical" --alias-identical
    time_build "--pack dense" --pack dense
    time_build "alias + dense" --alias-identical --pack dense
    ;;
*)
    echo "output_choices: unknown set '$what' (quantize or alias)" >&2
    exit 2
    ;;
esac
