#!/usr/bin/env bash
# Creates the build's own Wine prefix on first use: Windows 10, headless graphics.
# Usage: wine-prefix.sh PREFIX   (safe to call from many processes at once)
set -euo pipefail
prefix=$1
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.rz-ready" ]; then
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    wine winecfg /v win10 >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.rz-ready"
fi
