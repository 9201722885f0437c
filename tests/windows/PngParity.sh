#!/usr/bin/env bash
# The PNG codec (stb_image and our chunk walk) as the Windows build compiles it against the
# Linux build: every fixture is converted by both zentab binaries into each canvas format;
# both refuse the same files, and the pixels they give are the same (each PNG they write is
# read back by the Linux zentab into one canonical file).
set -euo pipefail
linux_zentab=$1
windows_zentab=$2
wine=$3
make_fixtures=$4
work=$5

rm -rf "$work"
mkdir -p "$work/png"
cd "$work"
"$make_fixtures" png
status=0
count=0
for png in png/*.png; do
    for format in 16-alpha 32-alpha 32-opaque; do
        linux_code=0 windows_code=0
        "$linux_zentab" convert "$png" linux.png --format $format >/dev/null 2>linux.err ||
            linux_code=$?
        "$wine" "$windows_zentab" convert "$png" windows.png --format $format >/dev/null \
            2>windows.err || windows_code=$?
        if [ $linux_code != $windows_code ]; then
            echo "DIFFERENT: $png $format: exit $linux_code on Linux, $windows_code on Windows"
            cat linux.err windows.err
            status=1
            continue
        fi
        count=$((count + 1))
        [ $linux_code = 0 ] || continue
        "$linux_zentab" convert linux.png linux-canonical.png --format 32-alpha
        "$linux_zentab" convert windows.png windows-canonical.png --format 32-alpha
        if ! cmp -s linux-canonical.png windows-canonical.png; then
            echo "DIFFERENT: $png $format: other pixels"
            status=1
        fi
        rm -f linux.png windows.png ./*-canonical.png
    done
done
echo "$count conversions compared"
exit $status
