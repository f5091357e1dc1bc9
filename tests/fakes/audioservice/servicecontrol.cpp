/*
 * Registers, starts, stops and deletes the "Audiosrv" service through the service control manager
 * for a test. Install must come before Start, Stop and WaitFor, which use the handle it stores.
 * Remove runs in both constructor and destructor and finds the service by name, so it needs no
 * earlier Install.
 */
#include "tests/fakes/audioservice/servicecontrol.h"
#include "tests/support/programfolder.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>

#include <string>

namespace RzTest {

namespace {

const wchar_t kName[] = L"Audiosrv";

void WaitForState(SC_HANDLE service, DWORD state, SERVICE_STATUS& status)
{
    // A failed query also ends the wait, so callers must look at status afterwards.
    Eventually([&] { return !QueryServiceStatus(service, &status) || status.dwCurrentState == state; });
}

} // namespace

AudioServiceControl::AudioServiceControl()
{
    m_manager.Reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(m_manager) << GetLastError();
    Remove();
}

AudioServiceControl::~AudioServiceControl()
{
    Remove();
}

void AudioServiceControl::Install()
{
    const std::wstring program = ProgramFolder() + L"rz_fake_audioservice.exe";
    m_service.Reset(CreateServiceW(m_manager.Get(), kName, kName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, program.c_str(), nullptr, nullptr,
                                   nullptr, nullptr, nullptr));
    ASSERT_TRUE(m_service) << GetLastError();
}

void AudioServiceControl::Start()
{
    ASSERT_TRUE(StartServiceW(m_service.Get(), 0, nullptr)) << GetLastError();
    WaitFor(SERVICE_RUNNING);
}

void AudioServiceControl::Stop()
{
    SERVICE_STATUS status = {};
    ASSERT_TRUE(ControlService(m_service.Get(), SERVICE_CONTROL_STOP, &status)) << GetLastError();
    WaitFor(SERVICE_STOPPED);
}

void AudioServiceControl::WaitFor(DWORD state)
{
    // Zero is no service state (SERVICE_STOPPED is 1), so when no query succeeds the comparison
    // below fails.
    SERVICE_STATUS status = {};
    WaitForState(m_service.Get(), state, status);
    ASSERT_EQ(state, status.dwCurrentState);
}

void AudioServiceControl::Remove()
{
    // Our own open handle would keep the deleted service alive and make the final wait fail.
    m_service.Reset();
    if (!m_manager)
        return;
    Common::UniqueScHandle service(OpenServiceW(m_manager.Get(), kName, SERVICE_ALL_ACCESS));
    if (service) {
        SERVICE_STATUS status = {};
        // Fails for a service that is already stopped; then there is nothing to wait for.
        if (ControlService(service.Get(), SERVICE_CONTROL_STOP, &status))
            WaitForState(service.Get(), SERVICE_STOPPED, status);
        DeleteService(service.Get());
        service.Reset();
    }
    // A deleted service goes once its last handle is closed.
    EXPECT_TRUE(Eventually([this] {
        Common::UniqueScHandle left(OpenServiceW(m_manager.Get(), kName, SERVICE_QUERY_STATUS));
        return !left && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
    })) << "the \"Audiosrv\" service is still there";
}

} // namespace RzTest
