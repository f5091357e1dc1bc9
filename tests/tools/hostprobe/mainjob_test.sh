#!/usr/bin/env bash
# Runs the main job (scripts/mainjob.sh) on a prefix of the test's own and checks what it
# shows. Usage: mainjob_test.sh SOURCE BUILD PREFIX
set -uo pipefail
source=$1 build=$2
export RZ_WINEPREFIX=$3
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
has() { grep -qxF -- "$2" <<<"$1" || fail "no line \"$2\""; }
hasnt() { ! grep -qF -- "$2" <<<"$1" || fail "unexpected \"$2\""; }
# The lines from the first matching $2 to the first matching $3 after it.
between() { sed -n "/$2/,/$3/p" <<<"$1"; }

check_change() {  # the default-device change: delivered, and no report of the module's own
    local out=$1 change
    has "$out" 'default-device change delivered'
    change=$(between "$out" '^default output set to "Out: second"$' '^Stop$')
    [ -n "$change" ] || fail "no default-device change"
    hasnt "$change" 'debug|'
    has "$out" 'unloaded'
}

out=$("$source/scripts/mainjob.sh" "$build" 2>&1)
rc=$?
echo "$out"
[ $rc -eq 0 ] || fail "main job exited with $rc"
has "$out" "Wine's audio endpoints: 3"
has "$out" 'earlier installation: "In: default" carries stream effect {41E9D728-A8CB-4453-AACD-032DB6ACA384} and marker "Torvane.Quellan"'
# The installation is found: the product registry path is built, and the policy-config
# class serves every read.
hasnt "$out" 'Product id key does not seem to be accessible'
hasnt "$out" 'PolicyConfig'
# The module's reports reach the output, each written twice (to the debugger output, then
# logged at level 1), in order with the host's lines.
[ "$(between "$out" '^Start$' '^Start: ' | grep -cxF '  debug| Error 14 in function Win32Helper::RegistryHelper::OpenSubKey: Software\Microsoft\Windows\CurrentVersion\OOBE\OOBECompleteTimestamp')" = 2 ] ||
    fail "the OOBE report is not shown twice during Start"
# Initialisation seeded the marked endpoint's line, and only that.
[ "$(between "$out" 'capture\.txt:$' 'render\.txt')" = $'C:\\ProgramData\\Quellan\\capture.txt:\n  MEDIA:microphone\nC:\\ProgramData\\Quellan\\render.txt: not written' ] ||
    fail "the list files are not the seeded capture line alone"
check_change "$out"
has "$out" 'values the module set on "In: default": none'

bare=$("$source/scripts/mainjob.sh" "$build" --bare 2>&1)
rc=$?
echo "$bare"
[ $rc -eq 0 ] || fail "bare main job exited with $rc"
has "$bare" '  debug| Product id key does not seem to be accessible'
has "$bare" 'C:\ProgramData\Quellan\capture.txt: not written'
check_change "$bare"

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
