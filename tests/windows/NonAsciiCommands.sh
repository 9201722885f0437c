#!/usr/bin/env bash
# Every subcommand of zentab.exe under Wine on paths with letters beyond ASCII (directories and
# files): each one must succeed as the Linux zentab does on the same tree, with the same
# standard output and the same files. A narrow system call on the way would turn such a path
# into '?' and fail ("cannot open the file").
set -euo pipefail
linux_zentab=$1
make_samples=$2
windows_zentab=$3
wine=$4
work=$5

rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$make_samples" samples >/dev/null
# Wine takes the arguments' encoding from the locale.
export LC_ALL=C.UTF-8

status=0
for system in linux windows; do
    if [ $system = linux ]; then
        program=("$linux_zentab")
    else
        program=("$wine" "$windows_zentab")
    fi
    source="$system/src-ü/日本"
    out="$system/out-ö"
    mkdir -p "$source" "$out"
    cp samples/interface/*.tga "$source/"
    cp "$source/1-button ok.tga" "$source/10-łódź.tga"
    # name, then the command line (relative paths: the same bytes on both systems)
    run() {
        local name=$1
        shift
        local code=0
        (cd $system && "${program[@]}" "$@") >"$system/$name.out" 2>"$system/$name.err" || code=$?
        echo "$code" >"$system/$name.code"
        if [ "$code" != 0 ] && [ "$code" != "${expected_code:-0}" ]; then
            echo "$system: zentab $* exited $code:"
            cat "$system/$name.err"
            status=1
        fi
        if grep -q "cannot open" "$system/$name.out" "$system/$name.err"; then
            echo "$system: zentab $* could not open a file:"
            cat "$system/$name.out" "$system/$name.err"
            status=1
        fi
    }
    run build build "src-ü/日本" "out-ö/Bibliothek-ü.igcl" --log "out-ö/Protokoll-ü.txt" \
        --fail-on never
    run check check "src-ü/日本" "out-ö/Bibliothek-ü.igcl" --fail-on never
    expected_code=1 run lint lint "src-ü/日本"
    run info info "out-ö/Bibliothek-ü.igcl"
    run export export "out-ö/Bibliothek-ü.igcl" "out-ö/Ausgabe-ä"
    run convert convert "src-ü/日本/10-łódź.tga" "out-ö/Bild-ü.png"
    run edits_export edits export "out-ö/Bibliothek-ü.igcl" "out-ö/Änderungen-ü.json"
    run edits_import edits import "out-ö/Bibliothek-ü.igcl" "out-ö/Änderungen-ü.json"
done

# The same answers and the same files on both systems.
for file in build.code check.code lint.code info.code export.code convert.code \
    edits_export.code edits_import.code build.out check.out lint.out info.out export.out \
    convert.out edits_export.out edits_import.out; do
    if ! cmp -s "linux/$file" "windows/$file"; then
        echo "DIFFERENT: $file"
        diff "linux/$file" "windows/$file" | head -20 || true
        status=1
    fi
done
# The two systems encode PNG files with different libraries: their pixels are compared, as
# the Linux zentab reads and writes them again.
same_file() {
    case "$1" in
    *.png)
        [ -s "windows/out-ö/$1" ] &&
            "$linux_zentab" convert "linux/out-ö/$1" linux-again.png >/dev/null 2>&1 &&
            "$linux_zentab" convert "windows/out-ö/$1" windows-again.png >/dev/null 2>&1 &&
            cmp -s linux-again.png windows-again.png
        ;;
    *) cmp -s "linux/out-ö/$1" "windows/out-ö/$1" ;;
    esac
}
for file in $(cd linux/out-ö && find . -type f | sed 's|^\./||' | sort); do
    if same_file "$file"; then
        echo "same: out-ö/$file"
    else
        echo "DIFFERENT: out-ö/$file"
        status=1
    fi
done
# lint looked at every source: none of them is unreadable.
if grep -q "image-unreadable\|ImageUnreadable" windows/lint.out; then
    echo "windows lint could not read a source:"
    cat windows/lint.out
    status=1
fi
exit $status
