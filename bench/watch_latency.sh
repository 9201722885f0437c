#!/usr/bin/env bash
# The artist's wait in `zentab watch`: the time from a source file saved to the rebuilt library
# on disk, for a directory of many small sources with one file changed per run.
#
#   bash bench/watch_latency.sh [files] [runs] [settle-ms...]   # default 10000 21 200 50
#
# Needs build/dev (or $ZENTAB_BUILD_DIR) with zentab and bench_build. For each quiet time it
# starts one watch, waits for its first build, then changes one byte of one source's pixels
# per run (dd in place, as an editor saving over the file) and takes the time from the end of
# that write until the library's name holds a new file (the save renames a new file over it;
# `-ef` against a hard link to the old one tells, without starting a process), then waits for
# the watch's line of that build. Prints the median, minimum and maximum of the waits, the
# median of the waits less the quiet time, the median of the build times the watch itself
# printed, and the median over the runs of (wait - quiet time) / build time.
set -euo pipefail

files=${1:-10000}
runs=${2:-21}
shift $(($# > 2 ? 2 : $#))
settles=("$@")
[ ${#settles[@]} -gt 0 ] || settles=(200 50)

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/pairs.sh"
build=${ZENTAB_BUILD_DIR:-$root/build/dev}
zentab=$build/src/cli/zentab
work=$(mktemp -d)
watch_pid=
cleanup() {
    [ -z "$watch_pid" ] || kill "$watch_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$build/bench/bench_build" --sources "$files" "$work/src" >/dev/null
source_file=$(find "$work/src" -name '*.tga' -print -quit)
# A byte in the middle of the pixels, its high bits flipped and back: the image keeps its size,
# the library changes (16-bit textures keep the high four bits of each channel).
offset=$(($(stat -c %s "$source_file") / 2))
original=$(od -An -tu1 -j "$offset" -N1 "$source_file" | tr -d ' ')
cd "$work"

changes=0

echo "files=$files runs=$runs machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), load $(cut -d' ' -f1 /proc/loadavg)"
for settle in "${settles[@]}"; do
    rm -f lib.igcl previous.igcl out.txt err.txt
    "$zentab" watch src lib.igcl --settle "$settle" >out.txt 2>err.txt &
    watch_pid=$!
    until grep -q "watching" err.txt 2>/dev/null; do sleep 0.05; done
    waits=()
    builds=()
    beyond=()
    ratios=()
    for ((run = 1; run <= runs; run++)); do
        ln -f lib.igcl previous.igcl
        byte=$((++changes % 2 ? original ^ 0x80 : original))
        printf "\\x$(printf %02x "$byte")" |
            dd of="$source_file" bs=1 seek="$offset" conv=notrunc status=none
        start=${EPOCHREALTIME/./}
        while [ lib.igcl -ef previous.igcl ]; do
            if ((${EPOCHREALTIME/./} - start > 20000000)); then
                echo "no new library after 20 s:" >&2
                tail -n 2 out.txt err.txt >&2
                exit 1
            fi
        done
        end=${EPOCHREALTIME/./}
        until [ "$(wc -l <out.txt)" -gt "$run" ]; do sleep 0.01; done
        waits+=($(((end - start + 500) / 1000)))
        builds+=("$(tail -n 1 out.txt | sed -n 's/.* in \([0-9]*\) ms;.*/\1/p')")
        # What the watch adds to its build, per run: the wait less the quiet time, over the
        # build time of that run.
        beyond+=($((waits[-1] - settle)))
        ratios+=("$(awk -v b="${beyond[-1]}" -v t="${builds[-1]}" 'BEGIN { printf "%.3f", (t > 0 ? b / t : 0) }')")
    done
    kill -INT "$watch_pid"
    wait "$watch_pid" || true
    watch_pid=
    min=$(printf '%s\n' "${waits[@]}" | sort -n | head -n 1)
    max=$(printf '%s\n' "${waits[@]}" | sort -n | tail -n 1)
    echo "settle ${settle} ms: saved -> library on disk median $(printf '%s\n' "${waits[@]}" | median) ms" \
        "(min $min, max $max); less the settle median $(printf '%s\n' "${beyond[@]}" | median) ms;" \
        "build as printed by the watch median $(printf '%s\n' "${builds[@]}" | median) ms;" \
        "(latency - settle) / build median $(printf '%s\n' "${ratios[@]}" | median) (goal <= 1.2)"
done
