#!/usr/bin/env bash
# zentab.exe watch under Wine (ReadDirectoryChangesW): one rebuild per settled change of the
# sources, each naming what changed, in a tree whose names go beyond ASCII; files that are no
# sources start none, and Ctrl+C ends the watch cleanly.
set -euo pipefail
make_samples=$1
windows_zentab=$2
wine=$3
work=$4

rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$make_samples" samples >/dev/null
export LC_ALL=C.UTF-8
source_dir="src-ü"
mkdir "$source_dir"
cp "samples/interface/1-button ok.tga" "samples/interface/2-button cancel.tga" "$source_dir/"

settle=150
watch_pid=
cleanup() { [ -z "$watch_pid" ] || kill -KILL "$watch_pid" 2>/dev/null || true; }
trap cleanup EXIT
# Made before the watch starts, so that the first look at them does not race its start.
: >out.txt
: >err.txt
"$wine" "$windows_zentab" watch "$source_dir" Bibliothek.igcl --settle $settle >out.txt 2>err.txt &
watch_pid=$!

fail() {
    echo "FAILED: $1"
    echo "--- standard output"; cat out.txt
    echo "--- standard error"; cat err.txt
    exit 1
}
# Waits (up to a minute: Wine starts slowly on a loaded machine) for line n of the output.
wait_for_line() {
    for ((i = 0; i < 600; i++)); do
        [ "$(wc -l <out.txt)" -lt "$1" ] || return 0
        sleep 0.1
    done
    fail "no line $1 of the watch"
}
# Expects line n to hold text, and no further line after a few quiet times.
expect_line() {
    wait_for_line "$1"
    sed -n "$1p" out.txt | grep -qF -- "$2" || fail "line $1 should hold: $2"
    sleep 1
    [ "$(wc -l <out.txt)" -eq "$1" ] || fail "more than one build for line $1"
}

expect_line 1 "build 1: 2 sources: wrote Bibliothek.igcl"
for ((i = 0; i < 600; i++)); do grep -q "watching" err.txt && break; sleep 0.1; done
grep -q "watching $source_dir" err.txt || fail "the watch did not start"

cp "samples/interface/3-heart.tga" "$source_dir/"
expect_line 2 "1 added ($source_dir/3-heart.tga), 0 changed, 0 removed: wrote"
# Rewritten in place.
cp "samples/interface/4-star.tga" "$source_dir/3-heart.tga"
expect_line 3 "0 added, 1 changed ($source_dir/3-heart.tga), 0 removed: wrote"
# A paint program's save: a temporary file renamed over the name counts once.
cp "samples/interface/5-coin.tga" "$source_dir/~speichern.tmp"
mv "$source_dir/~speichern.tmp" "$source_dir/2-button cancel.tga"
expect_line 4 "0 added, 1 changed ($source_dir/2-button cancel.tga), 0 removed: wrote"
# A new sub-directory, watched at once; a second change there is built as well.
mkdir -p "$source_dir/日本"
cp "samples/interface/5-coin.tga" "$source_dir/日本/5-łódź.tga"
expect_line 5 "1 added ($source_dir/日本/5-łódź.tga), 0 changed, 0 removed: wrote"
cp "samples/interface/4-star.tga" "$source_dir/日本/5-łódź.tga"
expect_line 6 "0 added, 1 changed ($source_dir/日本/5-łódź.tga), 0 removed: wrote"
# A tree moved in at once is seen whole.
mkdir -p outside/tief
cp "samples/interface/4-star.tga" outside/tief/4-star.tga
mv outside "$source_dir/außen"
expect_line 7 "1 added ($source_dir/außen/tief/4-star.tga), 0 changed, 0 removed: wrote"
rm "$source_dir/3-heart.tga"
expect_line 8 "0 added, 0 changed, 1 removed ($source_dir/3-heart.tga): wrote"
# Files that are no sources start no build.
echo "Himmel: dunkler" >"$source_dir/Notizen.txt"
sleep 1
[ "$(wc -l <out.txt)" -eq 8 ] || fail "a file that is no source started a build"

kill -INT "$watch_pid"
code=0
wait "$watch_pid" || code=$?
watch_pid=
[ $code -eq 0 ] || fail "the watch ended with exit $code after Ctrl+C"
grep -q "zentab watch: stopped" err.txt || fail "the watch did not say it stopped"
ls Bibliothek.igcl.* 2>/dev/null && fail "a temporary or lock file was left beside the library"
echo "8 builds, one per settled change"
