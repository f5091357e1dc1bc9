#!/usr/bin/env bash
# Fails when a DLL imports anything but Windows system DLLs.
set -euo pipefail
dll=$1
allowed='^(kernel32|user32|advapi32|ole32|oleaut32|shell32|shlwapi|propsys|combase|rpcrt4|msvcrt|ntdll|version|setupapi|cfgmgr32|api-ms-win-[a-z0-9-]+|ws2_32|bcrypt|crypt32|userenv|uuid|winmm|mmdevapi|gdi32|shcore|runtimeobject)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "no imports read from $dll"; exit 1; }
bad=0
for name in $imports; do
    if [[ $name =~ $allowed ]]; then echo "ok: $name"; else echo "NOT A SYSTEM DLL: $name"; bad=1; fi
done
exit $bad
