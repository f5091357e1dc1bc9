# Sourced first by every script that starts Wine: runs the script again, once, with the
# address-space layout fixed (no randomisation); Wine's processes inherit it.
# This Wine has no preloader to reserve its addresses before the program's heap is
# placed, and the kernel places the loader's heap at random in the GiB above it, which
# holds the address of Windows' shared user data (0x7ffe0000). About one start in five
# thousand drew that spot and ended at once with code 1 and nothing said ("failed to
# map the shared user data", hidden by WINEDEBUG=-all). With the layout fixed the heap
# stays just above the loader.
# A layout that cannot be read, or that is still random once the script runs again, ends
# the script at once: either would have it run itself again without end.
rz_personality=$(cat /proc/self/personality 2>/dev/null) || rz_personality=
if ! [[ $rz_personality =~ ^[0-9a-fA-F]+$ ]]; then
    echo "wine-fixed-layout: cannot read the address-space layout from /proc/self/personality" >&2
    exit 1
fi
if (( (0x$rz_personality & 0x0040000) == 0 )); then
    # The script runs again in this very process (exec keeps the id).
    if [ "${RZ_FIXED_LAYOUT_PID:-}" = $$ ]; then
        echo "wine-fixed-layout: the address-space layout is still random after setarch --addr-no-randomize" >&2
        exit 1
    fi
    RZ_FIXED_LAYOUT_PID=$$ exec setarch "$(uname -m)" --addr-no-randomize "$BASH" "$0" "$@"
fi
