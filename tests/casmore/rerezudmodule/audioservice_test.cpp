// Added and removed endpoints count only while "Audiosrv" runs; a changed number of INF
// files starts the quiet period.
#include "tests/casmore/rerezudmodule/modulefixture.h"

#include "tests/fakes/audioservice/servicecontrol.h"
#include "tests/support/waits.h"

#include <gmock/gmock.h>

#include <fstream>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr wchar_t kFirst[] = L"{0.0.0.00000000}.{a1000000-0000-4000-8000-000000000001}";
constexpr wchar_t kSecond[] = L"{0.0.0.00000000}.{a1000000-0000-4000-8000-000000000002}";
constexpr wchar_t kThird[] = L"{0.0.0.00000000}.{a1000000-0000-4000-8000-000000000003}";
constexpr wchar_t kInfFile[] = L"C:\\Windows\\INF\\rzmoduletest.inf";

class AudioService : public RzTest::ModuleTest {
protected:
    AudioService()
    {
        RemoveInfFile();
        service.Install();
        for (const wchar_t* id : {kFirst, kSecond, kThird})
            Add(id, eRender, id == kFirst ? L"0001" : id == kSecond ? L"0002" : L"0003", 1);
    }
    ~AudioService() override { RemoveInfFile(); }

    void AddInfFile() { std::ofstream(kInfFile) << "[Version]\n"; }
    static void RemoveInfFile()
    {
        DeleteFileW(kInfFile);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(kInfFile)) << "the test's INF file is still there";
    }
    // Identification knows every endpoint present; these tests plug them in afresh.
    void Unplug(const wchar_t* id) { audio.FireDeviceRemoved(id); }

    RzTest::AudioServiceControl service;
};

} // namespace

TEST_F(AudioService, AddedAndRemovedCountOnlyWhileTheServiceRuns)
{
    Init();
    ASSERT_EQ(3u, module.KnownEndpoints().size());
    audio.FireDeviceRemoved(kFirst);  // service installed but stopped
    EXPECT_EQ(3u, module.KnownEndpoints().size());

    service.Start();
    audio.FireDeviceRemoved(kFirst);
    EXPECT_EQ(0u, module.KnownEndpoints().count(kFirst));
    audio.FireDeviceAdded(kFirst);
    EXPECT_EQ(1u, module.KnownEndpoints().count(kFirst));
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kFirst));
    audio.FireDeviceRemoved(kFirst);
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kFirst));  // removal leaves it pending

    service.Stop();
    audio.FireDeviceAdded(kFirst);
    EXPECT_EQ(0u, module.KnownEndpoints().count(kFirst));
}

TEST_F(AudioService, KnownEndpointAddedAgainChangesNothing)
{
    Init();
    service.Start();
    audio.FireDeviceAdded(kFirst);  // known since identification
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
}

TEST_F(AudioService, ChangedInfCountStartsAQuietPeriodThatKeepsAddedEndpointsFromPending)
{
    Init();
    service.Start();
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

    ASSERT_TRUE(RzTest::Eventually([&] { return !module.InQuietPeriod(); }));
    AddInfFile();  // back to the stored count
    audio.FireDeviceAdded(kThird);
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kSecond, kThird));
}

TEST_F(AudioService, UninitEndsTheQuietPeriod)
{
    Init();
    service.Start();
    Unplug(kFirst);
    AddInfFile();
    audio.FireDeviceAdded(kFirst);
    ASSERT_TRUE(module.InQuietPeriod());
    Uninit();
    EXPECT_FALSE(module.InQuietPeriod());
    EXPECT_EQ(0, module.InfCount());
}
