#!/usr/bin/env bash
# Installs every package needed to build, test, fuzz and benchmark zentab on Debian 12.
# Idempotent: when everything is present it only runs dpkg-query and returns.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
    libstb-dev libpng-dev nlohmann-json3-dev
    python3 python3-jsonschema
    clang-14 libclang-rt-14-dev strace
    xvfb xauth
    # The Windows build (cmake/toolchain-mingw-w64.cmake) and its tests under Wine;
    # googletest holds the GoogleTest sources it builds for mingw; zip packs the release.
    g++-mingw-w64-x86-64-posix wine wine64 googletest zip
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
