#!/usr/bin/env bash
# Times zentab's packers (bench/pack_list: the exact one and --dense) beside the npm packers
# maxrects-packer, shelf-pack (next fit and first fit) and free-tex-packer-core on the same
# generated list, whole process each (start-up, reading the list, packing, printing), and
# prints the textures each needs. Usage: bash bench/compare_packers.sh [count] [runs] [small|mixed|tiny]
#   small  every side 8 - 64 px (the default)
#   mixed  a quarter of the sides 64 - 256 px, the others 1 - 64 px
#   tiny   every side 4 - 16 px
#   ZENTAB_BUILD  the build directory holding bench/pack_list (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-10000}
runs=${2:-5}
kind=${3:-small}
build=${ZENTAB_BUILD:-build/dev}
pack_list="$build/bench/pack_list"
if [ ! -x "$pack_list" ]; then
    echo "compare_packers: $pack_list not found; build first (cmake --build $build)" >&2
    exit 1
fi
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
    echo "compare_packers: needs node and npm (Debian package nodejs)" >&2
    exit 1
fi
if [ ! -d bench/npm/node_modules/maxrects-packer ] || [ ! -d bench/npm/node_modules/shelf-pack ] ||
    [ ! -d bench/npm/node_modules/free-tex-packer-core ]; then
    (cd bench/npm && npm install --no-audit --no-fund --no-package-lock --silent)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list="$work/list.txt"
# The same list on every run (fixed seed).
source bench/pack_lists.sh
write_pack_list "$kind" "$count" "$list" || exit 2

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

# Runs one packer $runs times; prints its own line and the best whole-process time.
time_packer() {
    local label=$1
    shift
    local best="" line=""
    for ((i = 0; i < runs; ++i)); do
        local t0 t1
        t0=$(now_ms)
        line=$("$@" "$list")
        t1=$(now_ms)
        best=$(awk -v a="$best" -v b="$(awk -v x="$t0" -v y="$t1" 'BEGIN { print y - x }')" \
            'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    printf '%-10s whole process %7.1f ms (best of %d)   %s\n' "$label" "$best" "$runs" "$line"
}

echo "$count $kind rectangles into 256 x 256 textures; $(nproc) cores, $(uname -m)"
time_packer zentab "$pack_list"
time_packer dense "$pack_list" --dense
time_packer maxrects node bench/npm/pack_list.mjs maxrects
time_packer shelf node bench/npm/pack_list.mjs shelf
time_packer shelf-ff node bench/npm/pack_list.mjs shelf-first
time_packer freetex node bench/npm/pack_list.mjs freetex
