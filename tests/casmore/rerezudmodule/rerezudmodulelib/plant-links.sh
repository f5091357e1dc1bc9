#!/usr/bin/env bash
# Plants, on the Linux side, the links that Windows code cannot make under Wine: a
# directory symlink (shown as a reparse point) and hard links (a link count of 2), in
# C:\rzlinks of the build's prefix. Usage: plant-links.sh plant|remove PREFIX
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${RZ_WINEPREFIX:-$2}
root=$prefix/drive_c/rzlinks
rm -rf "$root"
[ "$1" = remove ] && exit 0
"$here/../../../../scripts/wine-prefix.sh" "$prefix"
mkdir -p "$root/outside" "$root/hard" "$root/hardcopy"
for f in render.txt victim.txt victim2.txt; do printf 'VICTIM:speaker\r\n' >"$root/outside/$f"; done
ln -s "$root/outside" "$root/folderlink"
ln "$root/outside/victim.txt" "$root/hard/render.txt"
printf 'XYZ:speaker\r\n' >"$root/hardcopy/render.txt"
ln "$root/outside/victim2.txt" "$root/hardcopy/render.txt_copy.txt"
