#!/usr/bin/env bash
# A save under Wine that Windows refuses keeps the old library byte for byte and says why:
# a read-only library, and one that another program holds open.
set -euo pipefail
make_samples=$1
windows_zentab=$2
hold_file=$3
wine=$4
work=$5

rm -rf "$work"
mkdir -p "$work/few"
cd "$work"
"$make_samples" samples >/dev/null
# A first library from a few of the sources, so that the full set changes it.
cp samples/interface/1*.tga few/
zentab() { "$wine" "$windows_zentab" "$@"; }

expect_refusal() { # <library> <text the refusal must hold>
    local before
    before=$(sha256sum "$1")
    if zentab build samples/interface "$1" --fail-on never >out.txt 2>err.txt; then
        echo "the build over $1 succeeded"; cat err.txt; exit 1
    fi
    grep -F -- "$2" err.txt >/dev/null || { echo "no '$2' in:"; cat err.txt; exit 1; }
    [ "$(sha256sum "$1")" = "$before" ] || { echo "$1 changed"; exit 1; }
    ls "$1".*.tmp 2>/dev/null && { echo "a temporary file was left"; exit 1; }
    echo "refused as expected: $(grep -F -- "$2" err.txt)"
}

zentab build few readonly.igcl >/dev/null 2>&1
chmod a-w readonly.igcl
expect_refusal readonly.igcl "read-only"

zentab build few held.igcl >/dev/null 2>&1
"$wine" "$hold_file" held.igcl &
holder=$!
for _ in $(seq 1 500); do [ -e held.igcl.held ] && break; sleep 0.02; done
[ -e held.igcl.held ] || { echo "the holder did not open the file"; exit 1; }
status=0
(expect_refusal held.igcl "another program has the file open") || status=1
touch held.igcl.release
wait $holder
# Once nobody holds it, the same build saves.
zentab build samples/interface held.igcl --fail-on never >/dev/null 2>err.txt || {
    echo "the build after the release failed:"; cat err.txt; exit 1; }
exit $status
