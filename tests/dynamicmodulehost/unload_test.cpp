// A host that unloads the shipped library while its module is still started, or still
// initialised: the unload is bounded and nothing of the library runs after it. And the
// endpoint subscription's apartment, on a host thread that has none of its own.
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Runs the host program in the given mode; its exit code (see unloadhost.cpp), -1 when it
// has not ended within 30 s, -2 when it cannot be started.
int RunHost(const wchar_t* mode)
{
    const RzTest::DataFolderGuard dataFolder;  // the module's Init makes its lists there
    Common::UniqueHandle child =
        RzTest::StartProcess(L"\"" + RzTest::ProgramFolder() + L"rz_unload_host.exe\" " + mode);
    if (!child)
        return -2;
    if (WaitForSingleObject(child.Get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(child.Get(), 1);
        return -1;
    }
    DWORD code = 1;
    GetExitCodeProcess(child.Get(), &code);
    return static_cast<int>(code);
}

} // namespace

TEST(ModuleUnload, HostUnloadsWithoutStopOrUninitWithinTheBound)
{
    // 0: unloaded in time and ended normally. 2: FreeLibrary took too long; 3: it had not
    // returned by the bound, or the notification inside the module never came back. 7: the
    // library stayed loaded, pinned for a worker that was not ended. Any other code: the
    // process crashed (library code run after the unmapping among the causes).
    for (const wchar_t* mode : {L"started", L"initialised", L"notifying"})
        EXPECT_EQ(0, RunHost(mode)) << mode;
}

TEST(ModuleUnload, EndpointSubscriptionHasAnApartmentFromInitToUninit)
{
    // The host's thread has none of its own. 5: none after Init; 6: one left after Uninit.
    EXPECT_EQ(0, RunHost(L"apartment"));
}
