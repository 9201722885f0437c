#!/usr/bin/env bash
# Statically linked: the exe imports only DLLs that every Windows has, so it needs none
# beside it.
set -euo pipefail
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p')
echo "imports:" $dlls
[ -n "$dlls" ]
for dll in $dlls; do
    case "${dll,,}" in
    kernel32.dll | msvcrt.dll) ;;
    *) echo "$1 needs $dll"; exit 1 ;;
    esac
done
