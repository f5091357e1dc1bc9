#!/usr/bin/env bash
# Builds everything and runs the module-initialisation benchmark under Wine: module
# Initialize against a bare loop over the same fake endpoints. Arguments go to the
# program: [runs] [N...] (defaults: 7 runs, N = 1 16 64 256).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DRZ_WERROR=ON >/dev/null
cmake --build "$build"
"$root/scripts/wine-prefix.sh" "$build/wineprefix"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null; wineserver -w 2>/dev/null || true' EXIT
wine cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
"$root/scripts/wine-run.sh" "$build/benchmarks/initialize/initialize_benchmark.exe" "$@"
