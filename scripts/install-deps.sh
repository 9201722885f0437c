#!/usr/bin/env bash
# Installs the Debian 12 packages one job of zentab needs; the caller names the set:
#
#   install-deps.sh run      build the core, the command-line tool and the samples
#                            (scripts/run.sh, the cli preset)
#   install-deps.sh editor   run, and the Qt editor (-DZENTAB_BUILD_GUI=ON, the default)
#   install-deps.sh dev      editor, and the tests and benchmarks of the dev preset
#                            (scripts/bench.sh)
#   install-deps.sh test     everything: dev, and the sanitizer and fuzzer builds, the fault,
#                            package, man page and Windows tests, the screenshots
#                            (scripts/test.sh, scripts/screenshot.sh; the default)
#
# Idempotent: when everything is present it only runs dpkg-query and returns.
set -euo pipefail

run=(build-essential cmake ninja-build libcli11-dev libstb-dev nlohmann-json3-dev)
editor=(qt6-base-dev qt6-base-dev-tools libgl-dev pkg-config)
# libpng writes the PNG fixtures of the tests, independently of the codec under test.
dev=(libgtest-dev libgmock-dev libbenchmark-dev libpng-dev python3 python3-jsonschema)
# The sanitizer and fuzzer builds (clang), the fault tests (strace), the screenshots (Xvfb),
# the package and man page tests (dpkg-dev for dpkg-shlibdeps, man-db, desktop-file-utils,
# lintian), the shell completion test (bash-completion); chromium loads the page of
# `zentab diff --images` headless.
test=(clang-14 libclang-rt-14-dev strace xvfb xauth dpkg-dev man-db desktop-file-utils git
    lintian bash-completion chromium)
# ---- Windows cross build and its tests under Wine ----
# googletest holds the GoogleTest sources built for mingw; zip packs the release.
windows=(g++-mingw-w64-x86-64-posix wine wine64 googletest zip)
# ---- end of Windows cross build ----

case "${1:-test}" in
run) packages=("${run[@]}") ;;
editor) packages=("${run[@]}" "${editor[@]}") ;;
dev) packages=("${run[@]}" "${editor[@]}" "${dev[@]}") ;;
test) packages=("${run[@]}" "${editor[@]}" "${dev[@]}" "${test[@]}" "${windows[@]}") ;;
*)
    sed -n '2,12p' "$0" >&2
    exit 2
    ;;
esac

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
