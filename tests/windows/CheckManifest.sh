#!/usr/bin/env bash
# zentab.exe holds an application manifest that sets the process code page to UTF-8, so that
# a narrow call that slips through still takes UTF-8 paths. The manifest is a resource
# stored as plain text in the .rsrc section.
set -euo pipefail
if ! x86_64-w64-mingw32-objdump -h "$1" | grep -q '\.rsrc'; then
    echo "$1 has no resources"
    exit 1
fi
if ! LC_ALL=C grep -a -q '<activeCodePage[^>]*>UTF-8</activeCodePage>' "$1"; then
    echo "$1 has no manifest with activeCodePage UTF-8"
    exit 1
fi
echo "$1: activeCodePage UTF-8"
