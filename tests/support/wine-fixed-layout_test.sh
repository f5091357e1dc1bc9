#!/usr/bin/env bash
# Test of scripts/wine-fixed-layout.sh: a script that sources it, started with a random
# layout, goes on with the layout fixed; one whose layout cannot be read, or stays random,
# ends at once with a message. Each case is started with a random layout; a case that has
# not ended after 10 s runs itself again without end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
setarch=$(command -v setarch)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#!/usr/bin/env bash\nsource "%s"\necho "went on with $(cat /proc/self/personality)"\n' \
    "$here/../../scripts/wine-fixed-layout.sh" >"$work/probe.sh"
# Stand-ins found first on PATH: a cat that cannot read the layout, a setarch that fixes
# nothing.
mkdir "$work/unreadable" "$work/unfixable"
printf '#!/bin/sh\nfor a; do [ "$a" = /proc/self/personality ] && exit 1; done\nexec /bin/cat "$@"\n' \
    >"$work/unreadable/cat"
printf '#!/bin/sh\nshift 2\nexec "$@"\n' >"$work/unfixable/setarch"
chmod +x "$work/unreadable/cat" "$work/unfixable/setarch"
failed=0
# check STAND-INS STATUS TEXT: how the probe ends with those stand-ins on PATH ("" for none).
check() {
    local out rc
    out=$(PATH=${1:+$work/$1:}$PATH timeout 10 "$setarch" "$(uname -m)" bash "$work/probe.sh" 2>&1)
    rc=$?
    if [ "$rc" != "$2" ] || [[ "$out" != *"$3"* ]]; then
        printf 'FAIL: with %s the probe ended with %s (expected %s and "%s"):\n%s\n' "${1:-no stand-ins}" "$rc" \
            "$2" "$3" "$out"
        failed=1
    fi
}
check '' 0 'went on with 00040000'
check unreadable 1 'wine-fixed-layout: cannot read the address-space layout'
check unfixable 1 'wine-fixed-layout: the address-space layout is still random'
exit $failed
