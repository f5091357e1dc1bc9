// Added and removed endpoints count only while "Audiosrv" runs; a changed number of INF
// files starts the quiet period.
#include "tests/casmore/rerezudmodule/modulefixture.h"

#include "common/uniqueresource.h"

#include <gmock/gmock.h>

#include <fstream>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr wchar_t kFirst[] = L"{0.0.0.00000000}.{a1000000-0000-4000-8000-000000000001}";
constexpr wchar_t kSecond[] = L"{0.0.0.00000000}.{a1000000-0000-4000-8000-000000000002}";
constexpr wchar_t kThird[] = L"{0.0.0.00000000}.{a1000000-0000-4000-8000-000000000003}";
constexpr wchar_t kInfFile[] = L"C:\\Windows\\INF\\rzmoduletest.inf";

// Registers this folder's service program as "Audiosrv" for the test and removes it after.
class AudioService : public RzTest::ModuleTest {
protected:
    AudioService()
    {
        m_manager.Reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        DeleteFileW(kInfFile);
        RemoveService();
        wchar_t path[MAX_PATH];
        std::wstring program(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
        program = program.substr(0, program.find_last_of(L'\\') + 1) + L"rz_fake_audioservice.exe";
        m_service.Reset(CreateServiceW(m_manager.Get(), L"Audiosrv", L"Audiosrv", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                       program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
        EXPECT_TRUE(m_service) << GetLastError();
        for (const wchar_t* id : {kFirst, kSecond, kThird})
            Add(id, eRender, id == kFirst ? L"0001" : id == kSecond ? L"0002" : L"0003", 1);
    }
    ~AudioService() override
    {
        RemoveService();
        DeleteFileW(kInfFile);
    }

    void RunService()
    {
        ASSERT_TRUE(StartServiceW(m_service.Get(), 0, nullptr)) << GetLastError();
        WaitFor(SERVICE_RUNNING);
    }
    void HaltService()
    {
        SERVICE_STATUS status = {};
        ControlService(m_service.Get(), SERVICE_CONTROL_STOP, &status);
        WaitFor(SERVICE_STOPPED);
    }
    void AddInfFile() { std::ofstream(kInfFile) << "[Version]\n"; }
    // Identification knows every endpoint present; these tests plug them in afresh.
    void Unplug(const wchar_t* id) { audio.FireDeviceRemoved(id); }

private:
    void WaitFor(DWORD state)
    {
        SERVICE_STATUS status = {};
        for (int i = 0; i < 500 && QueryServiceStatus(m_service.Get(), &status) && status.dwCurrentState != state; ++i)
            Sleep(20);
        ASSERT_EQ(state, status.dwCurrentState);
    }
    void RemoveService()
    {
        Common::UniqueScHandle service(OpenServiceW(m_manager.Get(), L"Audiosrv", SERVICE_ALL_ACCESS));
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
    Common::UniqueScHandle m_service;
};

} // namespace

TEST_F(AudioService, AddedAndRemovedCountOnlyWhileTheServiceRuns)
{
    Init();
    ASSERT_EQ(3u, module.KnownEndpoints().size());
    audio.FireDeviceRemoved(kFirst);  // service installed but stopped
    EXPECT_EQ(3u, module.KnownEndpoints().size());

    RunService();
    audio.FireDeviceRemoved(kFirst);
    EXPECT_EQ(0u, module.KnownEndpoints().count(kFirst));
    audio.FireDeviceAdded(kFirst);
    EXPECT_EQ(1u, module.KnownEndpoints().count(kFirst));
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kFirst));
    audio.FireDeviceRemoved(kFirst);
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kFirst));  // removal leaves it pending

    HaltService();
    audio.FireDeviceAdded(kFirst);
    EXPECT_EQ(0u, module.KnownEndpoints().count(kFirst));
}

TEST_F(AudioService, KnownEndpointAddedAgainChangesNothing)
{
    Init();
    RunService();
    audio.FireDeviceAdded(kFirst);  // known since identification
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
}

TEST_F(AudioService, ChangedInfCountStartsAQuietPeriodThatKeepsAddedEndpointsFromPending)
{
    Init();
    RunService();
    for (const wchar_t* id : {kFirst, kSecond, kThird})
        Unplug(id);
    const int64_t counted = module.InfCount();

    AddInfFile();
    audio.FireDeviceAdded(kFirst);
    EXPECT_EQ(counted + 1, module.InfCount());
    EXPECT_TRUE(module.InQuietPeriod());
    audio.FireDeviceAdded(kSecond);  // during the quiet period: known, not pending
    EXPECT_EQ(1u, module.KnownEndpoints().count(kSecond));
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());

    // Yet another count during the quiet period is not stored.
    DeleteFileW(kInfFile);
    Unplug(kSecond);
    audio.FireDeviceAdded(kSecond);
    EXPECT_EQ(counted + 1, module.InfCount());

    // A state change to active still makes an unlisted endpoint pending.
    audio.FireDeviceStateChanged(kSecond, DEVICE_STATE_ACTIVE);
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kSecond));

    for (int i = 0; i < 200 && module.InQuietPeriod(); ++i)
        Sleep(20);
    ASSERT_FALSE(module.InQuietPeriod());
    AddInfFile();  // back to the stored count
    audio.FireDeviceAdded(kThird);
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kSecond, kThird));
}

TEST_F(AudioService, UninitEndsTheQuietPeriod)
{
    Init();
    RunService();
    Unplug(kFirst);
    AddInfFile();
    audio.FireDeviceAdded(kFirst);
    ASSERT_TRUE(module.InQuietPeriod());
    Uninit();
    EXPECT_FALSE(module.InQuietPeriod());
    EXPECT_EQ(0, module.InfCount());
}
