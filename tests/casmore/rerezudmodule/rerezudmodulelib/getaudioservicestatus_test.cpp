#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "common/errorcodes.h"
#include "common/uniqueresource.h"
#include "tests/fakes/audioservice/servicecontrol.h"
#include "tests/support/logcapture.h"

#include <gmock/gmock.h>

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

} // namespace

TEST_F(GetAudioServiceStatus, MissingServiceIsReportedAs5)
{
    RzTest::LogCapture log;
    DWORD state = 77;
    EXPECT_EQ(5, CDaemonModule::GetAudioServiceStatus(state, NewManagerHandle()));
    EXPECT_EQ(77u, state);
    EXPECT_EQ(5, CDaemonModule::GetAudioServiceStatus(state, nullptr));
    EXPECT_THAT(log.Texts(), ElementsAre(Report(5), Report(5)));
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
    for (bool present : {true, false}) {
        if (!present)
            TearDown();
        SC_HANDLE manager = NewManagerHandle();
        DWORD state = 0;
        CDaemonModule::GetAudioServiceStatus(state, manager);
        SetLastError(0);
        EXPECT_FALSE(CloseServiceHandle(manager)) << "service present: " << present;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
}
