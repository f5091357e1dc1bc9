#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/event.h"

#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Rerezud::CEvent;
using Rerezud::EventToken;
using testing::ElementsAre;

TEST(Event, CallsHandlersInTheOrderAddedWithTheArguments)
{
    CEvent<int, const std::string&> event;
    std::vector<std::string> calls;
    const EventToken a = event.Add([&](int i, const std::string& s) { calls.push_back("a" + s + std::to_string(i)); });
    const EventToken b = event.Add([&](int i, const std::string& s) { calls.push_back("b" + s + std::to_string(i)); });
    EXPECT_NE(0u, a);
    EXPECT_NE(a, b);
    event.Raise(1, "x");
    EXPECT_TRUE(event.Remove(a));
    EXPECT_FALSE(event.Remove(a));
    EXPECT_FALSE(event.Remove(0));
    event.Raise(2, "y");
    EXPECT_THAT(calls, ElementsAre("ax1", "bx1", "by2"));
    // An empty handler is refused.
    EXPECT_EQ(0u, event.Add(nullptr));
}

TEST(Event, ChangesMadeByAHandlerCountFromTheNextRaise)
{
    CEvent<> event;
    std::vector<std::string> calls;
    EventToken a = 0, b = 0;
    a = event.Add([&] {
        calls.push_back("a");
        // Removes itself and the next one, and adds another.
        event.Remove(a);
        event.Remove(b);
        event.Add([&] { calls.push_back("c"); });
    });
    b = event.Add([&] { calls.push_back("b"); });
    event.Raise();
    event.Raise();
    EXPECT_THAT(calls, ElementsAre("a", "b", "c"));
}

TEST(Event, RaisingOnManyThreadsWhileHandlersComeAndGo)
{
    CEvent<int> event;
    std::atomic<bool> stop{false};
    std::atomic<long> sum{0};
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t)
        raisers.emplace_back([&] {
            while (!stop)
                event.Raise(1);
        });
    for (int i = 0; i < 2000; ++i) {
        // The handler's state is destroyed with its last copy, which a raise may hold.
        auto counter = std::make_shared<long>(0);
        EventToken t = event.Add([&sum, counter](int v) { sum += v; });
        event.Remove(t);
    }
    stop = true;
    for (auto& t : raisers)
        t.join();
    // A removed handler is never called by a raise that starts afterwards.
    long before = sum;
    event.Raise(1);
    EXPECT_EQ(before, sum);
}

} // namespace
