#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "common/errorcodes.h"
#include "common/uniqueresource.h"
#include "tests/support/logcapture.h"

#include <gmock/gmock.h>

#include <string>

using Rerezud::CDaemonModule;
using testing::ElementsAre;

namespace {

const wchar_t kName[] = L"Audiosrv";

std::wstring Report(int code)
{
    return L"Error " + std::to_wstring(code) + L" (" + Common::ErrorCodeText(code) +
           L") in function Rerezud::CDaemonModule::GetAudioServiceStatus";
}

// The service program built next to this test, registered as "Audiosrv" for one test and
// removed after it: a fresh prefix has no audio service.
class GetAudioServiceStatus : public testing::Test {
protected:
    void SetUp() override
    {
        m_manager.Reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        ASSERT_TRUE(m_manager) << GetLastError();
        RemoveService();
    }
    void TearDown() override { RemoveService(); }

    void Install()
    {
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring program(path, n);
        program = program.substr(0, program.find_last_of(L'\\') + 1) + L"rz_fake_audioservice.exe";
        m_service.Reset(CreateServiceW(m_manager.Get(), kName, kName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, program.c_str(), nullptr,
                                       nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(m_service) << GetLastError();
    }

    void Start()
    {
        ASSERT_TRUE(StartServiceW(m_service.Get(), 0, nullptr)) << GetLastError();
        WaitFor(SERVICE_RUNNING);
    }

    void WaitFor(DWORD state)
    {
        SERVICE_STATUS status = {};
        for (int i = 0; i < 500 && QueryServiceStatus(m_service.Get(), &status) && status.dwCurrentState != state; ++i)
            Sleep(20);
        ASSERT_EQ(state, status.dwCurrentState);
    }

    // The call takes the manager handle it is given: each call gets one of its own.
    static SC_HANDLE NewManagerHandle() { return OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT); }

private:
    void RemoveService()
    {
        Common::UniqueScHandle service(OpenServiceW(m_manager.Get(), kName, SERVICE_ALL_ACCESS));
        m_service.Reset();
        if (!service)
            return;
        SERVICE_STATUS status = {};
        if (ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) {
            for (int i = 0; i < 500 && QueryServiceStatus(service.Get(), &status) &&
                            status.dwCurrentState != SERVICE_STOPPED;
                 ++i)
                Sleep(20);
        }
        DeleteService(service.Get());
    }

    Common::UniqueScHandle m_manager;

protected:
    Common::UniqueScHandle m_service;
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
    ASSERT_TRUE(ControlService(m_service.Get(), SERVICE_CONTROL_STOP, &status));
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
