#include "casmore/rerezudmodule/rerezudmodulelib/source/appwindowcenterer.h"

#include "common/uniqueresource.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/testwindows.h"
#include "tests/support/programfolder.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

using Rerezud::CAppWindowCenterer;
using RzTest::TestWindows;

namespace {

constexpr DWORD kWaitMs = RzTest::kHangMs;

RECT Area(LONG left, LONG top, LONG width, LONG height)
{
    return {left, top, left + width, top + height};
}

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) +
           " x " + std::to_string(r.bottom - r.top);
}

void ExpectAt(const TestWindows& windows, size_t i, LONG x, LONG y, LONG width, LONG height)
{
    windows.Sync();
    EXPECT_EQ(Describe(Area(x, y, width, height)), Describe(windows.Rect(i))) << "window " << i;
}

bool SignalRequest()
{
    Common::UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, Rerezud::CenterRequestEventName().c_str()));
    return event && SetEvent(event.Get());
}

bool RequestEventExists()
{
    Common::UniqueHandle event(OpenEventW(SYNCHRONIZE, FALSE, Rerezud::CenterRequestEventName().c_str()));
    return event.IsValid();
}

// Runs the signalling helper in a process of its own; returns its exit code.
DWORD SignalFromOtherProcess(const std::wstring& eventName)
{
    Common::UniqueHandle process = RzTest::StartBeside(L"rz_signal_event.exe", eventName);
    if (!process)
        return 0xFFFFFFFF;
    DWORD code = 0xFFFFFFFE;
    if (WaitForSingleObject(process.Get(), kWaitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.Get(), &code);
    return code;
}

class WindowCentringTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A task bar at the top, as in the product's own example: the work area starts at y 40.
        ASSERT_TRUE(workArea.Applied()) << "the work area cannot be set here";
    }

    RzTest::WorkAreaOverride workArea{Area(0, 40, 1920, 1040)};
};

} // namespace

TEST(CenteredPosition, CentresInTheWorkAreaAndAlignsOversizedWindowsWithTheFarEdge)
{
    struct Case {
        const char* what;
        RECT workArea;
        LONG width, height;
        LONG x, y;
    };
    const Case cases[] = {
        {"plain", Area(0, 0, 1920, 1040), 800, 600, 560, 220},
        {"task bar at the top", Area(0, 40, 1920, 1040), 800, 600, 560, 260},
        {"task bar on the left", Area(100, 0, 1820, 1080), 800, 600, 610, 240},
        {"odd difference rounds toward zero", Area(0, 0, 805, 607), 800, 600, 2, 3},
        {"exact fit", Area(0, 0, 1920, 1040), 1920, 1040, 0, 0},
        {"wider than the work area", Area(0, 0, 1920, 1040), 2000, 600, -80, 220},
        {"taller, odd overshoot, offset area", Area(10, 40, 1920, 1040), 800, 1045, 570, 35},
    };
    for (const Case& c : cases) {
        const POINT p = Rerezud::CenteredPosition(c.workArea, c.width, c.height);
        EXPECT_EQ(c.x, p.x) << c.what;
        EXPECT_EQ(c.y, p.y) << c.what;
    }
}

TEST_F(WindowCentringTest, CentresEveryAppWindowTwiceAndLeavesOtherWindowsAlone)
{
    TestWindows windows({
        {TestWindows::kFrameClass, L"Quellan", Area(3, 5, 800, 600)},
        {TestWindows::kFrameClass, L"Quellan", Area(7, 9, 2000, 600)},
        {TestWindows::kFrameClass, L"Quellan 2", Area(11, 13, 300, 200)},
        {TestWindows::kOtherClass, L"Quellan", Area(15, 17, 300, 200)},
        {TestWindows::kFrameClass, L"Quellan", Area(0, 0, 300, 200), false, 3},  // a child, not top-level
        {TestWindows::kFrameClass, L"Quellan", Area(19, 21, 300, 200), true},   // maximised
    });
    const RECT maximised = windows.Rect(5);
    CAppWindowCenterer centerer;
    ASSERT_EQ(0, centerer.Start());

    bool signalled = false;
    std::thread([&] { signalled = SignalRequest(); }).join();
    ASSERT_TRUE(signalled);
    EXPECT_TRUE(windows.WaitForMoves(0, 2, kWaitMs));
    EXPECT_TRUE(windows.WaitForMoves(1, 2, kWaitMs));
    centerer.Stop();  // the search has ended once Stop returns

    ExpectAt(windows, 0, 560, 260, 800, 600);
    ExpectAt(windows, 1, -80, 260, 2000, 600);
    EXPECT_EQ(2, windows.Moves(0));
    EXPECT_EQ(2, windows.Moves(1));
    ExpectAt(windows, 2, 11, 13, 300, 200);
    ExpectAt(windows, 3, 15, 17, 300, 200);
    for (size_t i : {2, 3, 4, 5})
        EXPECT_EQ(0, windows.Moves(i)) << "window " << i;
    EXPECT_EQ(Describe(maximised), Describe(windows.Rect(5)));
}

TEST_F(WindowCentringTest, EachSignalCentresAgainAndAnotherProcessCanSignal)
{
    TestWindows windows({{TestWindows::kFrameClass, L"Quellan", Area(3, 5, 800, 600)}});
    CAppWindowCenterer centerer;
    ASSERT_EQ(0, centerer.Start());

    EXPECT_EQ(0u, SignalFromOtherProcess(Rerezud::CenterRequestEventName()));
    ASSERT_TRUE(windows.WaitForMoves(0, 2, kWaitMs));
    ExpectAt(windows, 0, 560, 260, 800, 600);

    // The window wandered off; the next signal brings it back.
    ASSERT_TRUE(MoveWindow(windows.Window(0), 1, 2, 800, 600, FALSE));
    ASSERT_TRUE(SignalRequest());
    ASSERT_TRUE(windows.WaitForMoves(0, 5, kWaitMs));
    centerer.Stop();
    ExpectAt(windows, 0, 560, 260, 800, 600);
}

TEST_F(WindowCentringTest, CenterWindowLeavesMaximisedWindowsAndFailsForClosedOnes)
{
    TestWindows windows({
        {TestWindows::kFrameClass, L"Quellan", Area(19, 21, 300, 200), true},
        {TestWindows::kFrameClass, L"Quellan", Area(3, 5, 800, 600)},
    });
    const RECT maximised = windows.Rect(0);
    EXPECT_TRUE(Rerezud::CenterWindow(windows.Window(0)));
    EXPECT_EQ(Describe(maximised), Describe(windows.Rect(0)));
    EXPECT_EQ(0, windows.Moves(0));

    EXPECT_TRUE(Rerezud::CenterWindow(windows.Window(1)));
    ExpectAt(windows, 1, 560, 260, 800, 600);

    const HWND closed = windows.Window(1);
    windows.Destroy(1);
    EXPECT_FALSE(Rerezud::CenterWindow(closed));
}

TEST_F(WindowCentringTest, CenterWindowDoesNotWaitForAWindowWhoseThreadIsHung)
{
    Common::UniqueHandle created(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Common::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HWND window = nullptr;
    std::atomic<bool> ownerGaveUp{false};
    std::jthread owner([&] {
        TestWindows::RegisterClasses();
        window = CreateWindowExW(0, TestWindows::kFrameClass, L"Quellan", WS_POPUP, 3, 5, 800, 600, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        SetEvent(created.Get());
        // Handles no messages meanwhile; only a centring that waits for it lets the wait end.
        ownerGaveUp = WaitForSingleObject(release.Get(), RzTest::kHangMs) != WAIT_OBJECT_0;
        DestroyWindow(window);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(created.Get(), RzTest::kHangMs));
    ASSERT_NE(nullptr, window);

    EXPECT_TRUE(Rerezud::CenterWindow(window));
    EXPECT_FALSE(ownerGaveUp) << "the centring waited for the hung thread";
    SetEvent(release.Get());
}

TEST_F(WindowCentringTest, StartsAndStopsRepeatedlyWithFreshEvents)
{
    TestWindows windows({{TestWindows::kFrameClass, L"Quellan", Area(3, 5, 800, 600)}});
    CAppWindowCenterer centerer;
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(0, centerer.Start()) << "round " << round;
        EXPECT_TRUE(centerer.HasThread());
        EXPECT_EQ(0, centerer.Start()) << "a second start changes nothing";
        centerer.Stop();  // often before the thread has begun to wait
        EXPECT_FALSE(centerer.HasThread());
        EXPECT_FALSE(RequestEventExists()) << "round " << round;
    }
    centerer.Stop();  // without a thread

    ASSERT_EQ(0, centerer.Start());
    ASSERT_TRUE(SignalRequest());
    EXPECT_TRUE(windows.WaitForMoves(0, 2, kWaitMs));
    centerer.Stop();
    ExpectAt(windows, 0, 560, 260, 800, 600);
}

TEST_F(WindowCentringTest, StopDuringACentringAbandonsTheRestAndASignalAfterStopMovesNothing)
{
    TestWindows windows({
        {TestWindows::kFrameClass, L"Quellan", Area(3, 5, 800, 600)},
        {TestWindows::kFrameClass, L"Quellan", Area(7, 9, 800, 600)},
    });
    // A pause far longer than the test: only the stop can end it.
    CAppWindowCenterer centerer(600000);
    ASSERT_EQ(0, centerer.Start());
    Common::UniqueHandle request(
        OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, Rerezud::CenterRequestEventName().c_str()));
    ASSERT_TRUE(request);
    ASSERT_TRUE(SetEvent(request.Get()));
    ASSERT_TRUE(windows.WaitForTotalMoves(1, kWaitMs));

    RzTest::EndsInTime("a Stop during the pause", [&] { centerer.Stop(); });
    EXPECT_EQ(1, windows.TotalMoves());

    // The test still holds the event, so it lives on; nobody waits on it any more: the
    // signal of the auto-reset event stays unconsumed.
    ASSERT_TRUE(SetEvent(request.Get()));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(request.Get(), 0));
    EXPECT_EQ(1, windows.TotalMoves());
}

TEST(WindowCentring, DestroyingARunningCentererEndsItsThread)
{
    // The worker runs on the thread pool, whose thread outlives it.
    {
        CAppWindowCenterer centerer;
        ASSERT_EQ(0, centerer.Start());
        EXPECT_EQ(1, Rerezud::CWorkerThread::Unfinished());
        EXPECT_TRUE(RequestEventExists());
    }
    EXPECT_EQ(0, Rerezud::CWorkerThread::Unfinished());
    EXPECT_FALSE(RequestEventExists());
}

TEST(WindowCentring, RequestEventIsNamedAfterTheProductIdOfProductInfo)
{
    // The ProductInfo.dll double beside this program answers "Rz.CentringTest".
    EXPECT_EQ(L"Rz.CentringTest_CENTER_UWP_APP", Rerezud::CenterRequestEventName());
    CAppWindowCenterer centerer;
    ASSERT_EQ(0, centerer.Start());
    EXPECT_EQ(0u, SignalFromOtherProcess(L"Rz.CentringTest_CENTER_UWP_APP"));
    EXPECT_EQ(1u, SignalFromOtherProcess(L"Torvane.Quellan_CENTER_UWP_APP")) << "no event of the default name";
    centerer.Stop();
}

TEST(WindowCentring, RequestEventGrantsEveryoneButLocalSystemFullAccess)
{
    CAppWindowCenterer centerer;
    ASSERT_EQ(0, centerer.Start());
    Common::UniqueHandle event(OpenEventW(READ_CONTROL, FALSE, Rerezud::CenterRequestEventName().c_str()));
    ASSERT_TRUE(event);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(0u, GetSecurityInfo(event.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor));
    Common::UniqueHlocal descriptorOwner(descriptor);
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &text, nullptr));
    Common::UniqueHlocal textOwner(text);
    // The test programs declare Windows 10, so the app-package entry is there.
    EXPECT_STREQ(L"D:(A;OICI;GA;;;IU)(A;OICI;GA;;;BA)(A;OICI;GA;;;LS)(A;OICI;GA;;;AC)", text);
    centerer.Stop();
}
