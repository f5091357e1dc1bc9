#!/usr/bin/env bash
# Creates the build's own Wine prefix on first use: Windows 10, headless graphics, and no
# debugger for a crash. Usage: wine-prefix.sh PREFIX   (safe to call from many processes at once)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-fixed-layout.sh"
prefix=$1
# Written into the prefix's marker; a prefix set up by an older version is made afresh.
version=2
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ "$(cat "$prefix/.rz-ready" 2>/dev/null)" != "$version" ]; then
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # No server of the old prefix may outlive it.
    if [ -d "$prefix" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    # An unhandled exception would start winedbg, which waits headless for ever; with no
    # debugger to start, Wine prints the exception and ends the program with its code.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
    wine winecfg /v win10 >/dev/null 2>&1
    wineserver -w
    echo "$version" >"$prefix/.rz-ready"
fi
