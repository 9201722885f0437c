#!/usr/bin/env bash
# The acceptance of the Windows build: the samples built by zentab.exe under Wine are byte
# for byte the libraries (and logs) the Linux zentab builds from the same sources. The
# Windows runs name the sources with '\', which must not show in the log, and one pair of
# builds reads and writes names with letters beyond ASCII.
set -euo pipefail
linux_zentab=$1
make_samples=$2
windows_zentab=$3
wine=$4
work=$5

rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
cd "$work"
"$make_samples" samples >/dev/null
mkdir "samples/Ärger-ü"
cp samples/interface/*.tga "samples/Ärger-ü/"
# Wine takes the arguments' encoding from the locale.
export LC_ALL=C.UTF-8

build() { # <program...> -- <source-dir> <library> <log> <extra options>
    local program=()
    while [ "$1" != -- ]; do program+=("$1"); shift; done
    shift
    "${program[@]}" build "$1" "$2" --log "$3" "${@:4}" >"$2.out" 2>"$2.err" || {
        echo "build $2 failed with exit $?:"; cat "$2.err"; exit 1; }
}
for system in linux windows; do
    if [ $system = linux ]; then
        program=("$linux_zentab") interface=samples/interface large=samples/large
    else
        program=("$wine" "$windows_zentab") interface='samples\interface' large='samples\large'
    fi
    build "${program[@]}" -- "$interface" $system/interface.igcl $system/interface-log.txt \
        --crop --fail-on never
    build "${program[@]}" -- "$large" $system/large.lgcl $system/large-log.txt
    build "${program[@]}" -- "samples/Ärger-ü" "$system/Bibliothek-ö.igcl" \
        "$system/Protokoll-ö.txt" --fail-on never
done

status=0
for file in interface.igcl large.lgcl interface-log.txt large-log.txt interface.igcl.out \
    large.lgcl.out Bibliothek-ö.igcl Protokoll-ö.txt Bibliothek-ö.igcl.out; do
    if cmp "linux/$file" "windows/$file"; then
        echo "same: $file ($(stat -c %s "linux/$file") bytes)"
    else
        echo "DIFFERENT: $file"
        diff <(od -c "linux/$file" | head -20) <(od -c "windows/$file" | head -20) || true
        status=1
    fi
done
exit $status
