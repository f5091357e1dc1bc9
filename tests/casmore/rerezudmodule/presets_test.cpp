// The preset step: the module keeps the settings server's current entry on the preset of
// the default render endpoint's kind, on a machine whose maker enforces presets.
#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointkeys.h"
#include "tests/casmore/rerezudmodule/modulefixture.h"
#include "tests/fakes/settingsserver/fakezdsserver.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>
#include <vector>

using RzFake::GuidText;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr wchar_t kSpeakers[] = L"{0.0.0.00000000}.{c3000000-0000-4000-8000-000000000001}";
constexpr wchar_t kHeadphones[] = L"{0.0.0.00000000}.{c3000000-0000-4000-8000-000000000002}";
constexpr GUID kCurrentEntry = {0x5a1e0101, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x01}};
constexpr PROPERTYKEY kUnrelatedKey = {{0x0b7f2c41, 0x1d3e, 0x4a5b, {0x8c, 0x9d, 0x0e, 0x1f, 0x2a, 0x3b, 0x4c, 0x5d}}, 7};

std::vector<std::string> PresetWrites(uint32_t mode, const char* level)
{
    // Per-entry settings 2 and 1 are ids 130 and 131 of the current server generation.
    return {"Item.PutUInt(" + GuidText(kCurrentEntry) + "/130, " + std::to_string(mode) + ")",
            "Item.PutFloat(" + GuidText(kCurrentEntry) + "/131, " + level + ")"};
}

class ModulePresets : public RzTest::ModuleTest {
protected:
    ModulePresets()
    {
        server.AddEntry(L"Current", kCurrentEntry);
        AddBrandedRender(kSpeakers, L"Dortune");  // vendor code 4: presets enforced
        audio.At(kSpeakers).DefaultForAllRoles();
        Add(kHeadphones, eRender, L"0002", 3);
    }
    // The module's client must go before the server.
    ~ModulePresets() override { Uninit(); }

    std::vector<std::string> CurrentEntryWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string& call : server.CallsStartingWith("Item.Put")) {
            if (call.find(GuidText(kCurrentEntry)) != std::string::npos)
                writes.push_back(call);
        }
        return writes;
    }

    RzFake::CFakeZdsServer server{RzFake::ZdsGeneration::Current};
};

} // namespace

TEST_F(ModulePresets, DefaultRenderEndpointAndItsClassificationKeepThePreset)
{
    Init();
    EXPECT_EQ(kSpeakers, module.DefaultRenderEndpoint());
    EXPECT_EQ(PresetWrites(0, "-10"), CurrentEntryWrites());

    server.ClearCalls();
    audio.FireDefaultDeviceChanged(eRender, eConsole, kHeadphones);
    EXPECT_EQ(kHeadphones, module.DefaultRenderEndpoint());
    EXPECT_EQ(PresetWrites(1, "-1.5"), CurrentEntryWrites());

    // Another endpoint's change, or a key that classification does not read: nothing.
    server.ClearCalls();
    audio.At(kHeadphones).FormFactor(1);
    audio.FirePropertyValueChanged(kSpeakers, kFormFactorKey);
    audio.FirePropertyValueChanged(kHeadphones, kUnrelatedKey);
    EXPECT_THAT(CurrentEntryWrites(), IsEmpty());
    // The default render endpoint's form factor changed: the speaker preset again.
    audio.FirePropertyValueChanged(kHeadphones, kFormFactorKey);
    EXPECT_EQ(PresetWrites(0, "-10"), CurrentEntryWrites());

    // The multimedia role changes nothing, not even the default render endpoint.
    audio.FireDefaultDeviceChanged(eRender, eMultimedia, kSpeakers);
    EXPECT_EQ(kHeadphones, module.DefaultRenderEndpoint());
}

// Default-render changes to two endpoints and classification changes, fired at the same
// moment from several notification threads while the server's handlers write back: once
// a round has settled, the current entry holds the preset of the endpoint recorded as
// default render.
TEST_F(ModulePresets, PresetAppliedLastIsTheRecordedDefaultRenderEndpoints)
{
    Init();
    constexpr int kRounds = 60;
    constexpr int kThreads = 4;  // two default changes, two property changes
    for (int round = 0; round < kRounds; ++round) {
        server.StartRaising([this] { server.RaiseChanged(); });
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ComInitGuard com(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
                const wchar_t* id = (t + round) % 2 != 0 ? kHeadphones : kSpeakers;
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                if (t < 2)
                    audio.FireDefaultDeviceChanged(eRender, eConsole, id);
                else
                    audio.FirePropertyValueChanged(id, kFormFactorKey);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        server.StopRaising();
        const std::wstring recorded = module.DefaultRenderEndpoint();
        ASSERT_TRUE(recorded == kHeadphones || recorded == kSpeakers);
        const uint32_t mode = recorded == kHeadphones ? 1 : 0;
        ASSERT_EQ(mode, server.EntrySetting(kCurrentEntry, 130).uintValue) << "round " << round;
    }
}

// A module ended without Uninit while the server is inside a handler that cannot go on (at
// unload the loader lock can keep it): ShutDown gives up once its budget is spent rather
// than waiting for the handler for good, keeping the subscription for it, and ends the
// subscription, as Uninit does, once the handler is done.
TEST_F(ModulePresets, ShutDownGivesUpOnAServerHandlerThatDoesNotReturn)
{
    Init();
    Common::UniqueHandle inside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Common::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    server.OnCall("Selection.GetCurrentEntry", [&] {
        SetEvent(inside.Get());
        WaitForSingleObject(release.Get(), INFINITE);
    });
    std::thread delivery([this] {
        ComInitGuard com(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        server.RaiseChanged();
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside.Get(), 10000));
    EXPECT_FALSE(module.ShutDown(100));
    EXPECT_EQ(1u, server.SubscriberCount());
    SetEvent(release.Get());
    delivery.join();
    EXPECT_TRUE(module.ShutDown(5000));
    EXPECT_EQ(0u, server.SubscriberCount());
    EXPECT_THAT(server.CallsStartingWith("Server.Unsubscribe"), ElementsAre("Server.Unsubscribe()"));
}
