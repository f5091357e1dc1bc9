#!/usr/bin/env bash
# Plants, on the Linux side, the links that Windows code cannot make under Wine: a
# directory symlink (shown as a reparse point), hard links (a link count of 2) and file
# symlinks (shown as plain files), live and dangling, in C:\rzlinks of the build's prefix;
# and a plain folder, C:\rzlinks\plain, also reached as the share \\rzlinkhost\rzlinks
# (Wine finds a share \\SERVER\SHARE at dosdevices/unc/SERVER/SHARE).
# Usage: plant-links.sh plant|remove PREFIX
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${RZ_WINEPREFIX:-$2}
root=$prefix/drive_c/rzlinks
unc=$prefix/dosdevices/unc
rm -rf "$root" "$unc/rzlinkhost"
if [ "$1" = remove ]; then
    rmdir "$unc" 2>/dev/null || true
    exit 0
fi
"$here/../../../../scripts/wine-prefix.sh" "$prefix"
mkdir -p "$root/outside" "$root/hard" "$root/hardcopy" "$root/filelink" "$root/dangling" "$root/copylink" \
         "$root/copydangling"
for f in render.txt victim.txt victim2.txt victim3.txt victim4.txt; do printf 'VICTIM:speaker\r\n' >"$root/outside/$f"; done
ln -s "$root/outside" "$root/folderlink"
ln "$root/outside/victim.txt" "$root/hard/render.txt"
printf 'XYZ:speaker\r\n' >"$root/hardcopy/render.txt"
ln "$root/outside/victim2.txt" "$root/hardcopy/render.txt_copy.txt"
ln -s "$root/outside/victim3.txt" "$root/filelink/render.txt"
ln -s "$root/outside/none.txt" "$root/dangling/render.txt"
for d in copylink copydangling; do printf 'XYZ:speaker\r\n' >"$root/$d/render.txt"; done
ln -s "$root/outside/victim4.txt" "$root/copylink/render.txt_copy.txt"
ln -s "$root/outside/none2.txt" "$root/copydangling/render.txt_copy.txt"
mkdir -p "$root/plain" "$unc/rzlinkhost"
ln -s "$root" "$unc/rzlinkhost/rzlinks"
