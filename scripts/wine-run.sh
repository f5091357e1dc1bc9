#!/usr/bin/env bash
# Runs a Windows program under the build's Wine prefix; ctest's emulator.
# The prefix is the build tree's "wineprefix" (RZ_WINEPREFIX overrides it).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prog=$1
if [ -z "${RZ_WINEPREFIX:-}" ]; then
    d=$(cd "$(dirname "$prog")" && pwd)
    while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
    [ -f "$d/CMakeCache.txt" ] || { echo "wine-run: no build tree above $prog" >&2; exit 2; }
    RZ_WINEPREFIX=$d/wineprefix
fi
[ -f "$RZ_WINEPREFIX/.rz-ready" ] || "$here/wine-prefix.sh" "$RZ_WINEPREFIX"
export WINEPREFIX=$RZ_WINEPREFIX WINEDEBUG=-all
# Wine's background processes (services, device host) started by this program inherit
# its standard streams and outlive it; writing to files instead of the caller's pipes
# keeps them from holding those pipes open.
out=$(mktemp) err=$(mktemp)
wine "$@" >"$out" 2>"$err" </dev/null
rc=$?
cat "$out"
# Wine's own noise on stderr (ALSA, fixme and err traces, loader chatter) is dropped.
grep -v -E '^(ALSA lib|[0-9a-f]{4}:(fixme|err|warn):|(fixme|err|warn):|wine: |Could not find Wine Gecko|MESA|libEGL)' "$err" >&2
rm -f "$out" "$err"
exit $rc
