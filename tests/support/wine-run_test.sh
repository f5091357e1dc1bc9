#!/usr/bin/env bash
# Test of scripts/wine-run.sh: a failing program is shown with Wine's reason and its whole
# exit code (in hex for an NTSTATUS), and a success stays quiet. A crash that does not end
# at once runs into the test's timeout. Usage: wine-run_test.sh WINERUNCASE_EXE
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
failed=0
# check ARGUMENT STATUS LACKS HOLDS...: the program's end as the shell sees it, a text its
# standard error must not hold ("" for none) and the texts it must hold.
check() {
    local arg=$1 status=$2 lacks=$3 err rc ok=1
    shift 3
    err=$("$here/../../scripts/wine-run.sh" "$exe" "$arg" 2>&1 >/dev/null)
    rc=$?
    [ "$rc" = "$status" ] || ok=0
    [ -z "$lacks" ] || [[ "$err" != *"$lacks"* ]] || ok=0
    for text in "$@"; do [[ "$err" == *"$text"* ]] || ok=0; done
    if [ $ok = 0 ]; then
        printf 'FAIL: "%s" ended with %s (expected %s); its standard error:\n%s\n' "$arg" "$rc" "$status" "$err"
        failed=1
    fi
}
check crash 5 '' 'wine: Unhandled page fault on write access to 0000000000000000' \
    'wineruncase.exe exited with code 0xC0000005'
check 0xC0000409 9 'wine: ' 'wineruncase.exe exited with code 0xC0000409'
check 3 3 '' 'wineruncase.exe exited with code 3'
check 256 1 '' 'wineruncase.exe exited with code 256'
check crash-child 0 'wine: '
exe=$2
check '' 53 '' 'Library missinglibrary.dll (which is needed by' \
    'needsmissinglibrary.exe exited with code 0xC0000135'

# Wine starts with the address-space layout fixed, also for a caller whose layout is
# random: a stand-in for wine prints the personality it was started with.
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
printf '#!/bin/sh\ncat /proc/self/personality\n' >"$fake/wine"
chmod +x "$fake/wine"
personality=$(PATH=$fake:$PATH setarch "$(uname -m)" "$here/../../scripts/wine-run.sh" "$exe")
if (( (0x$personality & 0x0040000) == 0 )); then
    echo "FAIL: Wine was started with personality $personality, address randomisation on"
    failed=1
fi
exit $failed
