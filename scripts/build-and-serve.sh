# Sourced by the scripts that build everything and then run programs under Wine: sets
# root and build, builds, makes the build's prefix, and keeps one persistent wineserver
# until the calling script ends, whatever happens. The calling script runs again, once,
# with Wine's fixed address-space layout first.
source "$(dirname "${BASH_SOURCE[0]}")/wine-fixed-layout.sh"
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
# Start Wine's background processes now, detached from the programs' output.
wine cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
