#!/usr/bin/env bash
# Starts the editor under Xvfb on the bundled samples, makes a new interface library, runs
# a build and saves a screenshot of the main window (default docs/screenshot.png), then of
# the object editor and its preview beside it (docs/screenshot-editor.png, -editor-zoom.png
# with the picture at 6x and the checkerboard behind transparent pixels, -frames.png,
# -preview.png, -preview-zoom.png at 4x). The editor's start directory, with its
# configuration and the new library, is build/screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

out=${1:-docs/screenshot.png}

cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target zentab-screenshot zentab_make_samples
./build/dev/samples/zentab_make_samples samples

mkdir -p "$(dirname "$out")"
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    ./build/dev/src/forms/zentab-screenshot samples/interface build/screenshot "$out"

# Every picture the README shows was taken again just now.
if [[ $out == docs/screenshot.png ]]; then
    for picture in $(grep -o 'docs/screenshot[a-z-]*\.png' README.md | sort -u); do
        if [[ ! $picture -nt $stamp ]]; then
            echo "screenshot.sh: $picture (shown in README.md) was not retaken" >&2
            exit 1
        fi
    done
fi
