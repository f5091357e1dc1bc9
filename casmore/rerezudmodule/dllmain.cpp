#include <windows.h>

#include <chrono>

// Loading the library runs no module logic.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    // The runtime's timed waits read the system clock, and its first read looks the clock
    // function up, which takes the loader lock. Done here, under the lock already held, so
    // that no worker's wait needs it later: at unload the host holds it.
    if (reason == DLL_PROCESS_ATTACH)
        (void)std::chrono::system_clock::now();
    return TRUE;
}
