#!/usr/bin/env bash
# Builds the module library and the host probe, then loads the library under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null
cmake --build "$build" --target RerezudDaemonModule hostprobe
"$root/scripts/wine-run.sh" "$build/tools/hostprobe/hostprobe.exe" "$build/casmore/rerezudmodule/RerezudDaemonModule.dll"
