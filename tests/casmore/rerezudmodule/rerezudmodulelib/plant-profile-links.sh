#!/usr/bin/env bash
# Plants, on the Linux side, links in the way of the device-profile files (Windows code
# cannot make them under Wine), in C:\rzprofilelinks of the build's prefix: each folder
# below it stands in for a temporary folder. Usage: plant-profile-links.sh plant|remove PREFIX
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${RZ_WINEPREFIX:-$2}
root=$prefix/drive_c/rzprofilelinks
rm -rf "$root"
[ "$1" = remove ] && exit 0
"$here/../../../../scripts/wine-prefix.sh" "$prefix"
product=Contoso.Audio
mkdir -p "$root/outside" "$root/productlink" "$root/qsxlink/$product" "$root/hardlink/$product/QSX"
printf 'VICTIM\r\n' >"$root/outside/victim.qsx"
ln -s "$root/outside" "$root/productlink/$product"
ln -s "$root/outside" "$root/qsxlink/$product/QSX"
ln "$root/outside/victim.qsx" "$root/hardlink/$product/QSX/1.qsx"
