// A host that unloads the shipped library in each state of its module (unloadhost.cpp):
// the unload ends, nothing of the library runs on state that is gone or after the
// unmapping, and the library is really unloaded unless something of it still runs. How
// long the unload takes is scripts/benchmark.sh's to show.
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/programfolder.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Runs the host program in the given mode; its exit code (see unloadhost.cpp), -1 when it
// has not ended after RzTest::kHangMs, -2 when it cannot be started.
int RunHost(const wchar_t* mode)
{
    Common::UniqueHandle child = RzTest::StartBeside(L"rz_unload_host.exe", mode);
    if (!child)
        return -2;
    if (WaitForSingleObject(child.Get(), RzTest::kHangMs) != WAIT_OBJECT_0) {
        TerminateProcess(child.Get(), 1);
        return -1;
    }
    DWORD code = 1;
    GetExitCodeProcess(child.Get(), &code);
    return static_cast<int>(code);
}

// The host's Init writes the endpoint lists.
class ModuleUnload : public testing::Test {
protected:
    RzTest::DataFolderGuard dataFolder;
};

} // namespace

// 0: unloaded, and the process went on normally. 7: the library stayed loaded, pinned for
// a worker that was not ended. Any other code: see unloadhost.cpp (a crash among them).
TEST_F(ModuleUnload, LibraryIsUnloadedInEveryStateOfItsModule)
{
    for (const wchar_t* mode : {L"loaded", L"initialised", L"started", L"stopped"})
        EXPECT_EQ(0, RunHost(mode)) << mode;
}

// The notification leaves the module while the shutdown waits for it. 9: the library's
// statics (ProductInfo.dll's loader among them) were destroyed before the shutdown ended.
TEST_F(ModuleUnload, NotificationInsideTheModuleAtUnloadFindsTheLibrarysStaticsAlive)
{
    EXPECT_EQ(0, RunHost(L"notifying"));
}

// The notification cannot leave the module until the unload has ended. 2: the shutdown
// gave up before its budget was spent; 8: the library was unloaded with the notification
// inside it; 3: the notification never came back.
TEST_F(ModuleUnload, NotificationHeldAtUnloadKeepsTheLibraryLoadedOnceTheBudgetIsSpent)
{
    EXPECT_EQ(0, RunHost(L"held"));
}

TEST_F(ModuleUnload, EndpointSubscriptionHasAnApartmentFromInitToUninit)
{
    // The host's thread has none of its own. 5: none after Init; 6: one left after Uninit.
    EXPECT_EQ(0, RunHost(L"apartment"));
}
