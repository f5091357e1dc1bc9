#!/usr/bin/env bash
# The main job on a built tree. Sets up Wine's own audio endpoints (winealsa on null ALSA
# devices, through a private HOME of the run's own), the smallest product installation and
# the marks of an earlier installation on the capture endpoint, then runs the host, which
# drives the module there and prints what it does. Leaves the prefix as it found it, but
# for the endpoints Wine keeps and its driver's list of ALSA devices.
# Usage: mainjob.sh BUILD [--bare] [--hold SECONDS]
#   --bare   the same host, on the prefix without the installation (a PC without the product)
#   --hold   keeps the module started that long (default 2 s; the pre-launch comes at 30 s)
# The prefix is BUILD/wineprefix (RZ_WINEPREFIX overrides it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-fixed-layout.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
shift
bare=0
hold=()
while [ $# -gt 0 ]; do
    case $1 in
        --bare) bare=1 ;;
        --hold) hold=(--hold "$2"); shift ;;
        *) echo "usage: mainjob.sh BUILD [--bare] [--hold SECONDS]" >&2; exit 2 ;;
    esac
    shift
done
export RZ_WINEPREFIX=${RZ_WINEPREFIX:-$build/wineprefix}
"$here/wine-prefix.sh" "$RZ_WINEPREFIX"
export WINEPREFIX=$RZ_WINEPREFIX WINEDEBUG=-all

# The product as its installer leaves it: the APO generation 4 registered (its render
# stream effect's class), the settings key below the product registry path, and one
# product folder holding the library and ProductInfo.dll with its answers.
product_id=Torvane.Quellan
apo_key='HKEY_LOCAL_MACHINE\Software\Classes\AudioEngine\AudioProcessingObjects\{40BC2807-CBC5-4CF2-A654-AD52B395E6B1}'
settings_key="HKEY_LOCAL_MACHINE\\Software\\Quellan\\QuellanAPO4\\$product_id"
capture_stream_effect='{41E9D728-A8CB-4453-AACD-032DB6ACA384}'
product_dir="$WINEPREFIX/drive_c/Program Files/Quellan/Rerezud"
library="$build/casmore/rerezudmodule/RerezudDaemonModule.dll"

# A HOME of the run's own, for the wine processes of this run only: ALSA finds two null
# playback devices ("default" and "second") and a null capture device there.
home=$(dirname "$WINEPREFIX")/mainjob-home
mkdir -p "$home"
cat >"$home/.asoundrc" <<'ASOUND'
pcm.!default { type null }
ctl.!default { type hw card 0 }
pcm.second { type null }
ASOUND
export HOME=$home

# One persistent server for the run, unless one is running already; it ends by itself.
wineserver -p5 >/dev/null 2>&1 </dev/null || true

reg_import() {
    local file
    file=$(mktemp --suffix=.reg)
    printf 'REGEDIT4\r\n\r\n' >"$file"
    printf '%s\r\n' "$@" >>"$file"
    wine regedit /S "$(winepath -w "$file" 2>/dev/null)" >/dev/null 2>&1
    rm -f "$file"
}

# Removes the installation and what the module wrote; Wine's endpoints start afresh
# (their stores go, their ids stay).
reset_prefix() {
    reg_import "[-$apo_key]" "[-$settings_key]" \
        '[-HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\MMDevices]' \
        '[HKEY_CURRENT_USER\Software\Wine\Drivers\winealsa.drv]' \
        '"ALSAOutputDevices"=hex(7):73,65,63,6f,6e,64,00,00' '"DefaultOutput"=-' '"DefaultVoiceOutput"=-'
    rm -rf "$product_dir"
    rmdir --ignore-fail-on-non-empty "$(dirname "$product_dir")" 2>/dev/null || true
    rm -f "$WINEPREFIX/drive_c/ProgramData/Quellan/capture.txt" "$WINEPREFIX/drive_c/ProgramData/Quellan/render.txt"
}

reset_prefix
trap reset_prefix EXIT
host_args=("${hold[@]}")
if [ $bare = 0 ]; then
    mkdir -p "$product_dir"
    cp "$library" "$build/tests/fakes/productinfo/plain/ProductInfo.dll" "$product_dir/"
    printf 'ProductId=%s\r\nCrashReportChannel=QuellanSvcScheduledIPC\r\n' "$product_id" >"$product_dir/ProductInfo.txt"
    reg_import "[$apo_key]" "[$settings_key\\QuellanSettings]"
    echo "product installed: C:\\Program Files\\Quellan\\Rerezud (library, ProductInfo.dll, ProductInfo.txt), APO registration, settings key"
    host_args+=(--mark-capture "$product_id" "$capture_stream_effect" 'C:\Program Files\Quellan\Rerezud\RerezudDaemonModule.dll')
else
    echo "no product installed (--bare)"
    host_args+=("$library")
fi
"$here/wine-run.sh" "$build/tools/hostprobe/hostprobe.exe" "${host_args[@]}"
