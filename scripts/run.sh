#!/usr/bin/env bash
# The main job: builds the module library, the host, the ProductInfo.dll double and the
# exit-code runner (so that a failure shows its whole code), then
# runs the host on Wine's own audio endpoints with the smallest product installation
# (scripts/mainjob.sh says what it sets up and takes the same options).
# Usage: run.sh [--bare] [--hold SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null
cmake --build "$build" --target RerezudDaemonModule hostprobe rz_fake_productinfo exitcoderunner
exec "$root/scripts/mainjob.sh" "$build" "$@"
