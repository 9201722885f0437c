#!/usr/bin/env bash
# Builds zentab and runs the main job on the bundled samples: draws the sample source images
# (samples/MakeSamples.cpp), builds the interface and the large-image sample libraries,
# printing their build logs, and exports their textures as PNG files to samples/out. Needs
# only a compiler, CMake, Ninja, CLI11, stb and nlohmann-json (the cli preset: no editor,
# no tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run

cmake --preset cli
cmake --build --preset cli -j "$(nproc)" --target zentab zentab_make_samples

zentab=./build/cli/src/cli/zentab
out=samples/out
./build/cli/samples/zentab_make_samples samples
mkdir -p "$out"

echo "== Interface library: samples/interface -> $out/interface.igcl"
# The interface samples hold one picture too big for a texture on purpose, to show its ERROR
# line: that error must not fail the run.
"$zentab" build samples/interface "$out/interface.igcl" --crop --log "$out/interface-buildlog.txt" \
    --fail-on never
echo
echo "== Large-image library: samples/large -> $out/large.lgcl"
"$zentab" build samples/large "$out/large.lgcl" --log "$out/large-buildlog.txt"
echo

"$zentab" export "$out/interface.igcl" "$out/interface-textures"
"$zentab" export "$out/large.lgcl" "$out/large-textures"
echo "Textures exported as PNG files to $out/interface-textures and $out/large-textures"
