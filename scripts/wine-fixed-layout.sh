# Sourced first by every script that starts Wine: runs the script again, once, with the
# address-space layout fixed (no randomisation); Wine's processes inherit it.
# This Wine has no preloader to reserve its addresses before the program's heap is
# placed, and the kernel places the loader's heap at random in the GiB above it, which
# holds the address of Windows' shared user data (0x7ffe0000). About one start in five
# thousand drew that spot and ended at once with code 1 and nothing said ("failed to
# map the shared user data", hidden by WINEDEBUG=-all). With the layout fixed the heap
# stays just above the loader.
if (( (0x$(cat /proc/self/personality) & 0x0040000) == 0 )); then
    exec setarch "$(uname -m)" --addr-no-randomize "$BASH" "$0" "$@"
fi
