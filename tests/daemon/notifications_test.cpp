// The subscriber against the fake audio stack: registration, notifications from the
// platform's threads, failures, and notifications racing registration and unregistration.
#include "daemon/mmdeviceeventsubscriber.h"

#include "common/report.h"
#include "tests/daemon/recordingsink.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const PROPERTYKEY kDeviceStringKey = {{0xB3F8FA53, 0x0004, 0x438E, {0x90, 0x03, 0x51, 0xA4, 0x6E, 0x13, 0x9B, 0xFC}},
                                      39};

} // namespace

class SubscriberOnFakeAudio : public FakeAudio::Test {
protected:
    RzTest::RecordingSink sink;
};

TEST_F(SubscriberOnFakeAudio, DeliversOnThePlatformsThreadUntilUninitialize)
{
    Daemon::CMMDeviceEventSubscriber subscriber;
    ASSERT_EQ(0, subscriber.Initialize(&sink));
    EXPECT_EQ(1u, audio.RegisteredClients());

    audio.FireDefaultDeviceChanged(eRender, eConsole, L"{0.0.0.00000000}.{r}", FakeAudio::Delivery::OtherThread);
    audio.FireDefaultDeviceChanged(eRender, eConsole, nullptr, FakeAudio::Delivery::OtherThread);
    audio.FirePropertyValueChanged(L"{0.0.1.00000000}.{c}", kDeviceStringKey, FakeAudio::Delivery::OtherThread);
    audio.FireDeviceStateChanged(L"", DEVICE_STATE_NOTPRESENT, FakeAudio::Delivery::OtherThread);

    const std::vector<RzTest::Record> r = sink.Records();
    ASSERT_EQ(4u, r.size());
    for (const RzTest::Record& record : r)
        EXPECT_EQ(audio.NotificationThreadId(), record.thread);
    EXPECT_EQ(kEvt_DefaultDeviceChanged, r[0].kind);
    EXPECT_EQ(eRender, r[0].flow);
    EXPECT_EQ(eConsole, r[0].role);
    EXPECT_EQ(L"{0.0.0.00000000}.{r}", r[0].id);
    EXPECT_EQ(kEvt_DefaultDeviceChanged, r[1].kind);
    EXPECT_FALSE(r[1].id.has_value());
    EXPECT_EQ(kEvt_PropertyValueChanged, r[2].kind);
    EXPECT_TRUE(r[2].key.fmtid == kDeviceStringKey.fmtid);
    EXPECT_EQ(39u, r[2].key.pid);
    EXPECT_EQ(kEvt_DeviceStateChanged, r[3].kind);
    EXPECT_EQ(L"", r[3].id);

    subscriber.Uninitialize();
    EXPECT_EQ(0u, audio.RegisteredClients());
    EXPECT_EQ(1u, subscriber.AddRef());  // whatever the platform took, it gave back
    subscriber.Release();
    audio.FireDeviceAdded(L"late", FakeAudio::Delivery::OtherThread);
    audio.FireDeviceAdded(L"late");
    EXPECT_EQ(4u, sink.Records().size());
}

// Either failure is reported once and leaves nothing registered and nothing held.
TEST_F(SubscriberOnFakeAudio, FailedCreationOrRegistrationIsReportedAndLeavesNothingBehind)
{
    struct Case {
        FakeAudio::Op op;
        HRESULT hr;
        const char* operation;
    };
    const Case cases[] = {
        {FakeAudio::Op::CreateEnumerator, E_ACCESSDENIED, "CoCreateInstance"},
        {FakeAudio::Op::RegisterEndpointNotificationCallback, E_OUTOFMEMORY,
         "IMMDeviceEnumerator::RegisterEndpointNotificationCallback"},
    };
    for (const Case& c : cases) {
        audio.FailOnce(c.op, c.hr);
        RzTest::LogCapture log;
        Daemon::CMMDeviceEventSubscriber subscriber;
        EXPECT_EQ(2, subscriber.Initialize(&sink)) << c.operation;

        wchar_t hex[16];
        _snwprintf(hex, 16, L"0x%08X", static_cast<unsigned>(c.hr));
        const std::wstring expected = L"Error 2 in function Daemon::CMMDeviceEventSubscriber::Initialize: " +
                                      std::wstring(c.operation, c.operation + strlen(c.operation)) +
                                      L" returned " + hex + L" (" + Common::HResultText(c.hr) + L")";
        EXPECT_EQ(std::vector<std::wstring>{expected}, log.Texts());
        EXPECT_EQ(0u, audio.RegisteredClients());
        audio.FireDeviceAdded(L"x");
        EXPECT_TRUE(sink.Records().empty());
        EXPECT_EQ(0, audio.LiveObjects()) << c.operation;
    }
}

// A second Initialize while registered replaces the registration: one registration, the
// newer sink, every record once, and nothing left registered after Uninitialize.
TEST_F(SubscriberOnFakeAudio, InitializeWhileRegisteredKeepsOneRegistration)
{
    Daemon::CMMDeviceEventSubscriber subscriber;
    RzTest::RecordingSink newer;
    ASSERT_EQ(0, subscriber.Initialize(&sink));
    ASSERT_EQ(0, subscriber.Initialize(&newer));
    EXPECT_EQ(1u, audio.RegisteredClients());
    audio.FireDeviceAdded(L"a");
    EXPECT_TRUE(sink.Records().empty());
    EXPECT_EQ(1u, newer.Records().size());
    subscriber.Uninitialize();
    EXPECT_EQ(0u, audio.RegisteredClients());
}

TEST_F(SubscriberOnFakeAudio, DestructorUnregisters)
{
    {
        Daemon::CMMDeviceEventSubscriber subscriber;
        ASSERT_EQ(0, subscriber.Initialize(&sink));
    }
    EXPECT_EQ(0u, audio.RegisteredClients());
}

namespace {

// Event n of firing thread t: its id names both, and its kind and fields follow from n,
// so that every record can be checked against what was fired.
std::wstring EventId(int t, int n)
{
    return std::to_wstring(t) + L"-" + std::to_wstring(n);
}

void FireEvent(FakeAudio::Machine& audio, int t, int n, FakeAudio::Delivery d)
{
    const std::wstring id = EventId(t, n);
    switch (n % 5) {
    case 0: audio.FireDeviceStateChanged(id, static_cast<DWORD>(n), d); break;
    case 1: audio.FireDeviceAdded(id, d); break;
    case 2: audio.FireDeviceRemoved(id, d); break;
    case 3: audio.FireDefaultDeviceChanged(static_cast<EDataFlow>(n % 2), static_cast<ERole>(n % 3), id.c_str(), d); break;
    default: audio.FirePropertyValueChanged(id, {kDeviceStringKey.fmtid, static_cast<DWORD>(n)}, d); break;
    }
}

bool MatchesWhatWasFired(const MMDeviceEvent& e, int n)
{
    if (e.kind != n % 5)
        return false;
    switch (e.kind) {
    case kEvt_DeviceStateChanged: return e.stateChanged.newState == static_cast<DWORD>(n);
    case kEvt_DefaultDeviceChanged: return e.defaultChanged.flow == n % 2 && e.defaultChanged.role == n % 3;
    case kEvt_PropertyValueChanged:
        return e.propertyChanged.key.fmtid == kDeviceStringKey.fmtid &&
               e.propertyChanged.key.pid == static_cast<DWORD>(n);
    default: return true;
    }
}

// Counts each id, flags wrong records and flags calls made while the owner holds it
// unregistered (from Uninitialize's return to the next Initialize).
class CheckingSink : public IMMDeviceEventSink {
public:
    std::atomic<bool> closed{true};
    std::atomic<int> late{0};
    std::atomic<int> wrong{0};

    void OnMMDeviceEvent(const MMDeviceEvent& e) override
    {
        if (closed)
            ++late;
        const wchar_t* id = e.DeviceId();
        const wchar_t* dash = id != nullptr ? wcschr(id, L'-') : nullptr;
        if (dash == nullptr || !MatchesWhatWasFired(e, _wtoi(dash + 1))) {
            ++wrong;
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[id];
    }
    std::map<std::wstring, int> Counts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts;
    }

private:
    std::mutex m_mutex;
    std::map<std::wstring, int> m_counts;
};

} // namespace

// Several threads fire without pause while the owner registers and unregisters again and
// again: no record is wrong or doubled, none arrives while unregistered, and every
// notification fired wholly within a registration arrives.
TEST_F(SubscriberOnFakeAudio, NotificationsRacingRegistrationArriveOnceAndNeverAfterUninitialize)
{
    constexpr int kFiringThreads = 6;
    constexpr int kCycles = 25;
    CheckingSink checking;
    Daemon::CMMDeviceEventSubscriber subscriber;
    // Odd while registered: from Initialize's return to the start of Uninitialize.
    std::atomic<int> epoch{0};
    std::atomic<bool> stop{false};
    std::vector<std::vector<std::wstring>> mustArrive(kFiringThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kFiringThreads; ++t)
        threads.emplace_back([&, t] {
            // One thread goes through the platform's notification thread, the others call
            // the clients on their own threads, all at once.
            const auto delivery = t == 0 ? FakeAudio::Delivery::OtherThread : FakeAudio::Delivery::CallerThread;
            for (int n = 0; !stop; ++n) {
                const int before = epoch;
                FireEvent(audio, t, n, delivery);
                if (before % 2 == 1 && epoch == before)
                    mustArrive[t].push_back(EventId(t, n));
            }
        });

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        checking.closed = false;
        ASSERT_EQ(0, subscriber.Initialize(&checking));
        ++epoch;
        Sleep(4);
        ++epoch;
        subscriber.Uninitialize();
        checking.closed = true;
        Sleep(1);
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(0, checking.late);
    EXPECT_EQ(0, checking.wrong);
    const std::map<std::wstring, int> counts = checking.Counts();
    for (const auto& [id, count] : counts)
        EXPECT_EQ(1, count) << id;
    size_t required = 0;
    for (const auto& ids : mustArrive)
        for (const std::wstring& id : ids) {
            ++required;
            EXPECT_EQ(1u, counts.count(id)) << id;
        }
    EXPECT_GT(required, 0u);
    EXPECT_EQ(0u, audio.RegisteredClients());
}
