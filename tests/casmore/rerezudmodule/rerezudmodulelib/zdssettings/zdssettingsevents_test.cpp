#include "tests/casmore/rerezudmodule/rerezudmodulelib/zdssettings/zdsfixture.h"
#include "common/uniqueresource.h"
#include "tests/support/waits.h"

#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace ZdsTest {
namespace {

using testing::ElementsAre;

using ZdsEvents = ZdsClientTest;
INSTANTIATE_TEST_SUITE_P(Generations, ZdsEvents, testing::Values(ZdsGeneration::Current, ZdsGeneration::Legacy),
                         GenerationName);

// Records what the facade's events deliver, from any thread.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<DWORD> threads;

    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
        threads.push_back(GetCurrentThreadId());
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
};

void Listen(Rerezud::IZdsSettings& client, Recorder& recorder)
{
    client.Changed.Add([&] { recorder.Add("Changed"); });
    client.SettingChanged.Add(
        [&](const GUID& g, int32_t index) { recorder.Add(GuidText(g) + " " + std::to_string(index)); });
}

TEST_P(ZdsEvents, SubscribedClientRaisesBothEventsWithTheSettingIndex)
{
    Recorder recorder;
    Listen(*client, recorder);
    server.RaiseChanged();
    EXPECT_EQ(0u, recorder.Count());  // not yet subscribed

    client->Subscribe();
    EXPECT_THAT(server.Calls(), ElementsAre("Server.Subscribe()"));
    EXPECT_EQ(1u, server.SubscriberCount());
    server.RaiseChanged(5);
    const std::string a = GuidText(kEntryA) + " ";
    const struct {
        int32_t id;
        int32_t current;
        int32_t legacy;
    } cases[] = {{131, 1, 1}, {130, 2, 2}, {380, 3, 0}, {383, 0, 0}, {323, 0, 3}, {7, 0, 0}};
    std::vector<std::string> expected = {"Changed"};
    for (const auto& c : cases) {
        server.RaiseSettingChanged(kEntryA, c.id);
        expected.push_back(a + std::to_string(Legacy() ? c.legacy : c.current));
    }
    EXPECT_EQ(expected, recorder.Events());
}

TEST_P(ZdsEvents, NothingIsDeliveredAfterClose)
{
    Recorder recorder;
    Listen(*client, recorder);
    client->Subscribe();
    // A server that goes on delivering to the sink it was told to let go.
    server.KeepFormerSubscribers(true);
    client->Close();
    EXPECT_EQ(0u, server.SubscriberCount());
    server.RaiseChanged();
    server.RaiseSettingChanged(kEntryA, 131);
    server.Run([&] { server.RaiseChanged(); });
    EXPECT_EQ(0u, recorder.Count());
    server.ReleaseFormerSubscribers();
}

TEST_P(ZdsEvents, ClientDestroyedWithoutCloseIsNotReachedThroughTheSinkTheServerKept)
{
    Recorder recorder;
    Listen(*client, recorder);
    client->Subscribe();
    client.reset();
    server.RaiseChanged();
    server.RaiseSettingChanged(kEntryA, 131);
    EXPECT_EQ(0u, recorder.Count());
}

TEST_P(ZdsEvents, HandlersRunOnTheServersThreadAndMayCallTheClient)
{
    // As the "Smart" entry's owner does: a change of setting 2 is written back.
    std::atomic<int> writes{0};
    client->SettingChanged.Add([&](const GUID& g, int32_t index) {
        if (index == 2) {
            client->SetEntryUInt(g, 2, 1);
            ++writes;
        }
    });
    Recorder recorder;
    Listen(*client, recorder);
    client->Subscribe();
    server.Run([&] {
        server.RaiseSettingChanged(kEntryB, 130);
        server.RaiseChanged();
    });
    EXPECT_EQ(1, writes);
    EXPECT_EQ(1u, server.EntrySetting(kEntryB, 130).uintValue);
    ASSERT_EQ(2u, recorder.Count());
    EXPECT_EQ(server.ThreadId(), recorder.threads[0]);
    EXPECT_EQ(server.ThreadId(), recorder.threads[1]);
    client->Close();
}

TEST_P(ZdsEvents, HandlersAddedAndRemovedInsideAHandler)
{
    std::vector<std::string> calls;
    Rerezud::EventToken first = 0;
    first = client->Changed.Add([&] {
        calls.push_back("first");
        client->Changed.Remove(first);
        client->Changed.Add([&] { calls.push_back("added"); });
    });
    client->Changed.Add([&] { calls.push_back("second"); });
    client->Subscribe();
    server.Run([&] {
        server.RaiseChanged();
        server.RaiseChanged();
    });
    EXPECT_THAT(calls, ElementsAre("first", "second", "second", "added"));
    client->Close();
}

TEST_P(ZdsEvents, ServerThreadRaisesWhileAnotherThreadRemovesHandlers)
{
    client->Subscribe();
    std::atomic<long> total{0};
    server.StartRaising([&] {
        server.RaiseSettingChanged(kEntryA, 131);
        server.RaiseChanged();
    });
    for (int i = 0; i < 300; ++i) {
        auto count = std::make_shared<std::atomic<long>>(0);
        const auto a = client->Changed.Add([count, &total] { ++*count, ++total; });
        const auto b = client->SettingChanged.Add([count, &total](const GUID&, int32_t) { ++*count, ++total; });
        if (i % 50 == 0)
            server.WaitRounds(1);
        client->Changed.Remove(a);
        client->SettingChanged.Remove(b);
        if (i % 50 == 0) {
            // A raise under way may still hold the handlers; the next ones do not.
            server.WaitRounds(2);
            const long seen = *count;
            server.WaitRounds(3);
            EXPECT_EQ(seen, *count);
        }
    }
    server.StopRaising();
    EXPECT_GT(total, 0);
    client->Close();
}

TEST_P(ZdsEvents, CloseWhileTheServerThreadRaisesWaitsForTheDeliveryUnderWay)
{
    std::atomic<bool> inHandler{false};
    std::atomic<long> delivered{0};
    client->SettingChanged.Add([&](const GUID& g, int32_t index) {
        inHandler = true;
        // Writes back into the client, which is being closed on the test's thread.
        client->SetEntryUInt(g, index, 1);
        Sleep(1);
        ++delivered;
        inHandler = false;
    });
    client->Subscribe();
    server.KeepFormerSubscribers(true);
    server.StartRaising([&] { server.RaiseSettingChanged(kEntryA, 130); });
    server.WaitRounds(3);
    client->Close();
    EXPECT_FALSE(inHandler);
    const long atClose = delivered;
    server.WaitRounds(5);
    EXPECT_EQ(atClose, delivered);
    server.StopRaising();
    server.ReleaseFormerSubscribers();
    EXPECT_FALSE(client->IsConnected());
}

TEST_P(ZdsEvents, DestroyingWithoutCloseWaitsForADeliveryThatCallsBackIntoTheClient)
{
    // At unload a subscribed client is destroyed without Close; a handler already running
    // on the server's thread must still find the client whole when it writes back.
    Common::UniqueHandle inHandler(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Common::UniqueHandle proceed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> writes{0};
    std::atomic<int> probes{0};
    Rerezud::IZdsSettings* raw = client.get();
    client->SettingChanged.Add([&](const GUID& g, int32_t index) {
        if (index == 1) {  // the test's probe, raised on its own thread
            ++probes;
            return;
        }
        SetEvent(inHandler.Get());
        WaitForSingleObject(proceed.Get(), RzTest::kHangMs);
        raw->SetEntryUInt(g, index, 1);
        ++writes;
    });
    client->Subscribe();
    server.StartRaising([&] { server.RaiseSettingChanged(kEntryA, 130); });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inHandler.Get(), RzTest::kHangMs));

    std::atomic<int> writesWhenDestroyed{-1};
    std::jthread destroyer([&] {
        client.reset();
        writesWhenDestroyed = writes.load();
    });
    // Once a raise no longer reaches the handlers, the destructor has begun and waits for
    // the delivery under way, which has not written back yet.
    const bool detached = RzTest::Eventually([&] {
        const int before = probes;
        server.RaiseSettingChanged(kEntryA, 131);
        return probes == before;
    });
    SetEvent(proceed.Get());
    destroyer.join();
    server.StopRaising();
    EXPECT_TRUE(detached);
    EXPECT_EQ(1, writes);
    EXPECT_EQ(1, writesWhenDestroyed) << "the client was destroyed under the delivery";
}

TEST_P(ZdsEvents, HandlerMayCloseTheClientOnTheServersThread)
{
    int calls = 0;
    client->Changed.Add([&] {
        ++calls;
        client->Close();
    });
    client->Subscribe();
    server.KeepFormerSubscribers(true);
    server.Run([&] {
        server.RaiseChanged();
        server.RaiseChanged();
    });
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(client->IsConnected());
    server.ReleaseFormerSubscribers();
}

} // namespace
} // namespace ZdsTest
