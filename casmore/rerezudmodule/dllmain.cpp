#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"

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
    // The runtime calls this before its exit routines, which destroy the library's statics
    // in the reverse order of their construction: the module must be ended here, while
    // everything that its workers and its last notifications may still use is alive.
    if (reason == DLL_PROCESS_DETACH)
        Rerezud::CDaemonModule::EndInstance();
    return TRUE;
}
