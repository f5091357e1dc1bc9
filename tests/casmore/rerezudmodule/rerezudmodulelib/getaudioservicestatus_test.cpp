#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "common/errorcodes.h"
#include "common/uniqueresource.h"
#include "tests/fakes/audioservice/servicecontrol.h"
#include "tests/support/importoverride.h"
#include "tests/support/logcapture.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>

using Rerezud::CDaemonModule;
using testing::ElementsAre;

namespace {

std::wstring Report(int code)
{
    return L"Error " + std::to_wstring(code) + L" (" + Common::ErrorCodeText(code) +
           L") in function Rerezud::CDaemonModule::GetAudioServiceStatus";
}

// The service program built next to this test, registered as "Audiosrv" for one test and
// removed after it: a fresh prefix has no audio service.
class GetAudioServiceStatus : public testing::Test {
protected:
    void Install() { m_control.Install(); }
    void Start() { m_control.Start(); }
    void WaitFor(DWORD state) { m_control.WaitFor(state); }
    void TearDown() override { m_control.Remove(); }

    // The call takes the manager handle it is given: each call gets one of its own.
    static SC_HANDLE NewManagerHandle() { return OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT); }

    RzTest::AudioServiceControl m_control;
};

// Stands in for QueryServiceStatusEx: refused.
BOOL WINAPI RefuseStatusQuery(SC_HANDLE, SC_STATUS_TYPE, LPBYTE, DWORD, LPDWORD)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

} // namespace

TEST_F(GetAudioServiceStatus, FailuresAreReportedAndLeaveTheStateAlone)
{
    // The call opens the service itself, with the right to query its status, so no handle
    // the test could give makes the query fail: its import is made to refuse instead.
    struct Case {
        const char* what;
        bool installed;
        bool noManager;
        bool queryRefused;
        int code;
    };
    const Case cases[] = {
        {"no service", false, false, false, 5},
        {"no manager handle", true, true, false, 5},
        {"the status query fails", true, false, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.installed)
            Install();
        std::optional<RzTest::ImportOverride> refusal;
        if (c.queryRefused) {
            refusal.emplace("advapi32.dll", "QueryServiceStatusEx", reinterpret_cast<void*>(&RefuseStatusQuery));
            ASSERT_TRUE(refusal->Applied());
        }
        RzTest::LogCapture log;
        const SC_HANDLE manager = c.noManager ? nullptr : NewManagerHandle();
        DWORD state = 77;
        EXPECT_EQ(c.code, CDaemonModule::GetAudioServiceStatus(state, manager));
        refusal.reset();
        EXPECT_EQ(77u, state);
        EXPECT_THAT(log.Texts(), ElementsAre(Report(c.code)));
        m_control.Remove();
    }
}

TEST_F(GetAudioServiceStatus, StoppedAndRunningStates)
{
    Install();
    DWORD state = 0;
    EXPECT_EQ(0, CDaemonModule::GetAudioServiceStatus(state, NewManagerHandle()));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), state);

    Start();
    EXPECT_EQ(0, CDaemonModule::GetAudioServiceStatus(state, NewManagerHandle()));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), state);

    SERVICE_STATUS status = {};
    ASSERT_TRUE(ControlService(m_control.Service(), SERVICE_CONTROL_STOP, &status));
    WaitFor(SERVICE_STOPPED);
    EXPECT_EQ(0, CDaemonModule::GetAudioServiceStatus(state, NewManagerHandle()));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), state);
}

TEST_F(GetAudioServiceStatus, ClosesTheManagerHandleItWasGiven)
{
    Install();
    const struct {
        const char* what;
        bool queryRefused;
        bool present;
    } cases[] = {{"service present", false, true}, {"status query fails", true, true}, {"no service", false, false}};
    for (const auto& c : cases) {
        std::optional<RzTest::ImportOverride> refusal;
        if (c.queryRefused)
            refusal.emplace("advapi32.dll", "QueryServiceStatusEx", reinterpret_cast<void*>(&RefuseStatusQuery));
        if (!c.present)
            TearDown();
        SC_HANDLE manager = NewManagerHandle();
        DWORD state = 0;
        CDaemonModule::GetAudioServiceStatus(state, manager);
        refusal.reset();
        SetLastError(0);
        EXPECT_FALSE(CloseServiceHandle(manager)) << c.what;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError()) << c.what;
    }
}
