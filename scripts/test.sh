#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Extra arguments go to ctest
# (for example: scripts/test.sh -R GuidText).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-fixed-layout.sh"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DRZ_WERROR=ON >/dev/null
cmake --build "$build"
"$root/scripts/wine-prefix.sh" "$build/wineprefix"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
# One persistent wineserver for the whole run; ended whatever happens.
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null; wineserver -w 2>/dev/null || true' EXIT
# Start Wine's background processes now, detached from the tests' output.
wine cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300 "$@"
