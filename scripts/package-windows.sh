#!/usr/bin/env bash
# Makes the Windows release archive build/zentab-<version>-windows-x86_64.zip: zentab.exe
# (the windows-release preset: cross-built with mingw-w64, statically linked, so it needs no
# DLL beside it), the README, zentab's LICENSE and the licence texts of everything linked
# into it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset windows-release
cmake --build --preset windows-release -j "$(nproc)"

version=$(sed -n 's/^project(zentab VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=zentab-$version-windows-x86_64
exe=build/windows-release/src/cli/zentab.exe

# Only Windows' own DLLs may be imported; anything else would have to ship beside the exe.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
for dll in $imports; do
    case "${dll,,}" in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ws2_32.dll) ;;
    *) echo "package-windows.sh: zentab.exe imports $dll, which Windows does not have" >&2
       exit 1 ;;
    esac
done

stage=build/package-windows/$name
rm -rf build/package-windows
mkdir -p "$stage/licences"
cp "$exe" "$stage/"
cp README.md "$stage/README.md"
cp docs/WINDOWS.md "$stage/WINDOWS.md"
cp LICENSE "$stage/LICENSE.txt"
# What is compiled in: CLI11, nlohmann-json and stb (headers), the GCC runtime (libstdc++,
# libgcc: the GCC Runtime Library Exception) and the mingw-w64 runtime with winpthreads.
for package in libcli11-dev nlohmann-json3-dev libstb-dev gcc-mingw-w64-base \
    mingw-w64-common mingw-w64-x86-64-dev; do
    cp "/usr/share/doc/$package/copyright" "$stage/licences/$package.txt"
done

rm -f "build/$name.zip"
(cd build/package-windows && zip -q -r -X "../$name.zip" "$name")
echo "wrote build/$name.zip"
