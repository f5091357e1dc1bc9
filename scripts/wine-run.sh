#!/usr/bin/env bash
# Runs a Windows program under the build's Wine prefix; ctest's emulator.
# The prefix is the build tree's "wineprefix" (RZ_WINEPREFIX overrides it).
# A program that fails is shown with Wine's own reasons and its whole exit code.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-fixed-layout.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prog=$1
shift
d=$(cd "$(dirname "$prog")" && pwd)
prog=$d/$(basename "$prog")
while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
build=
[ -f "$d/CMakeCache.txt" ] && build=$d
if [ -z "${RZ_WINEPREFIX:-}" ]; then
    [ -n "$build" ] || { echo "wine-run: no build tree above $prog" >&2; exit 2; }
    RZ_WINEPREFIX=$build/wineprefix
fi
[ -f "$RZ_WINEPREFIX/.rz-ready" ] || "$here/wine-prefix.sh" "$RZ_WINEPREFIX"
# Wine's traces are off but for its errors in loading a program, which say why it could
# not start (a library not found, an address taken).
export WINEPREFIX=$RZ_WINEPREFIX WINEDEBUG=-all,err+module,err+virtual
# Wine's background processes (services, device host) started by this program inherit
# its standard streams and outlive it; writing to files instead of the caller's pipes
# keeps them from holding those pipes open.
out=$(mktemp) err=$(mktemp) codefile=$(mktemp)
trap 'rm -f "$out" "$err" "$codefile"' EXIT
# Z: is the prefix's drive for /.
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
# The runner passes the whole exit code on; the shell sees only its low byte.
runner=${build:+$build/tests/support/exitcoderunner.exe}
if [ -n "$runner" ] && [ -f "$runner" ] && [ "$prog" != "$runner" ]; then
    wine "$runner" "$(windows_path "$codefile")" "$(windows_path "$prog")" "$@" >"$out" 2>"$err" </dev/null
else
    wine "$prog" "$@" >"$out" 2>"$err" </dev/null
fi
rc=$?
cat "$out"
# Wine's own noise on stderr (ALSA, fixme and warn traces, loader chatter) is dropped. Its
# "wine: " and error lines say why a program could not start or why it ended: kept on
# failure.
noise='ALSA lib|([0-9a-f]{4}:)?(fixme|warn):|Could not find Wine Gecko|MESA|libEGL'
reasons='wine: |([0-9a-f]{4}:)?err:'
if [ $rc -eq 0 ]; then
    grep -v -E "^($noise|$reasons)" "$err" >&2
    exit 0
fi
grep -v -E "^($noise)" "$err" >&2
code=$(tr -d '\r\n' <"$codefile")
if [ -z "$code" ]; then
    code=$rc
elif [ $((code)) -lt $((0x40000000)) ]; then
    code=$((code)) # not an NTSTATUS: shown in decimal
fi
echo "wine-run: $(basename "$prog") exited with code $code" >&2
exit $rc
