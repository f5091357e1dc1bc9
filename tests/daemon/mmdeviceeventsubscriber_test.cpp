#include "daemon/mmdeviceeventsubscriber.h"

#include "common/report.h"
#include "common/uniqueresource.h"
#include "tests/daemon/recordingsink.h"
#include "tests/support/logcapture.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// COM for the test's thread, in the multithreaded apartment as the host service has it.
class ComScope {
public:
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr;
};

const PROPERTYKEY kSomeKey = {{0xB3F8FA53, 0x0004, 0x438E, {0x90, 0x03, 0x51, 0xA4, 0x6E, 0x13, 0x9B, 0xFC}}, 39};

} // namespace

// The callbacks are called directly, as the platform would, on a subscriber registered
// with the system's enumerator (which has no endpoints to notify about here).
class SubscriberOnSystemEnumerator : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(m_com.Result());
        ASSERT_EQ(0, m_subscriber.Initialize(&m_sink));
    }

    ComScope m_com;
    RzTest::RecordingSink m_sink;
    Daemon::CMMDeviceEventSubscriber m_subscriber;
};

TEST_F(SubscriberOnSystemEnumerator, EachCallbackGivesOneRecordOfItsKindWithItsFields)
{
    EXPECT_EQ(S_OK, m_subscriber.OnDeviceStateChanged(L"{0.0.0.00000000}.{a}", DEVICE_STATE_UNPLUGGED));
    EXPECT_EQ(S_OK, m_subscriber.OnDeviceAdded(L"{0.0.1.00000000}.{b}"));
    EXPECT_EQ(S_OK, m_subscriber.OnDeviceRemoved(L"{0.0.0.00000000}.{c}"));
    EXPECT_EQ(S_OK, m_subscriber.OnDefaultDeviceChanged(eRender, eConsole, L"{0.0.0.00000000}.{d}"));
    EXPECT_EQ(S_OK, m_subscriber.OnPropertyValueChanged(L"{0.0.1.00000000}.{e}", kSomeKey));

    const std::vector<RzTest::Record> r = m_sink.Records();
    ASSERT_EQ(5u, r.size());
    EXPECT_EQ(kEvt_DeviceStateChanged, r[0].kind);
    EXPECT_EQ(L"{0.0.0.00000000}.{a}", r[0].id);
    EXPECT_EQ(static_cast<DWORD>(DEVICE_STATE_UNPLUGGED), r[0].state);
    EXPECT_EQ(kEvt_DeviceAdded, r[1].kind);
    EXPECT_EQ(L"{0.0.1.00000000}.{b}", r[1].id);
    EXPECT_EQ(kEvt_DeviceRemoved, r[2].kind);
    EXPECT_EQ(L"{0.0.0.00000000}.{c}", r[2].id);
    EXPECT_EQ(kEvt_DefaultDeviceChanged, r[3].kind);
    EXPECT_EQ(eRender, r[3].flow);
    EXPECT_EQ(eConsole, r[3].role);
    EXPECT_EQ(L"{0.0.0.00000000}.{d}", r[3].id);
    EXPECT_EQ(kEvt_PropertyValueChanged, r[4].kind);
    EXPECT_EQ(L"{0.0.1.00000000}.{e}", r[4].id);
    EXPECT_TRUE(r[4].key.fmtid == kSomeKey.fmtid);
    EXPECT_EQ(kSomeKey.pid, r[4].key.pid);
}

// Windows clients see a null default id when no endpoint is left; empty ids happen too.
TEST_F(SubscriberOnSystemEnumerator, NullAndEmptyIdsPassThroughUnchanged)
{
    EXPECT_EQ(S_OK, m_subscriber.OnDefaultDeviceChanged(eCapture, eCommunications, nullptr));
    EXPECT_EQ(S_OK, m_subscriber.OnDeviceAdded(nullptr));
    EXPECT_EQ(S_OK, m_subscriber.OnDeviceStateChanged(L"", DEVICE_STATE_ACTIVE));
    EXPECT_EQ(S_OK, m_subscriber.OnPropertyValueChanged(nullptr, kSomeKey));

    const std::vector<RzTest::Record> r = m_sink.Records();
    ASSERT_EQ(4u, r.size());
    EXPECT_EQ(kEvt_DefaultDeviceChanged, r[0].kind);
    EXPECT_EQ(eCapture, r[0].flow);
    EXPECT_EQ(eCommunications, r[0].role);
    EXPECT_FALSE(r[0].id.has_value());
    EXPECT_FALSE(r[1].id.has_value());
    EXPECT_EQ(L"", r[2].id);
    EXPECT_FALSE(r[3].id.has_value());
}

TEST_F(SubscriberOnSystemEnumerator, SinkExceptionStaysOutOfTheNotificationThread)
{
    class ThrowingSink : public IMMDeviceEventSink {
        void OnMMDeviceEvent(const MMDeviceEvent&) override { throw std::runtime_error("sink failed"); }
    } throwing;
    Daemon::CMMDeviceEventSubscriber subscriber;
    ASSERT_EQ(0, subscriber.Initialize(&throwing));
    EXPECT_EQ(S_OK, subscriber.OnDeviceAdded(L"x"));
}

TEST_F(SubscriberOnSystemEnumerator, NothingReachesTheSinkAfterUninitialize)
{
    m_subscriber.Uninitialize();
    m_subscriber.OnDeviceAdded(L"late");
    m_subscriber.OnDefaultDeviceChanged(eRender, eConsole, L"late");
    EXPECT_TRUE(m_sink.Records().empty());
    m_subscriber.Uninitialize();  // a second call does nothing
}

TEST_F(SubscriberOnSystemEnumerator, CanRegisterAgainAfterUninitialize)
{
    m_subscriber.Uninitialize();
    RzTest::RecordingSink second;
    ASSERT_EQ(0, m_subscriber.Initialize(&second));
    m_subscriber.OnDeviceRemoved(L"r");
    EXPECT_TRUE(m_sink.Records().empty());
    ASSERT_EQ(1u, second.Records().size());
}

// A sink call in progress on a notification thread holds Uninitialize until it returns,
// so the owner may destroy the sink as soon as Uninitialize is back. Meanwhile other
// notifications are not held: they return at once without reaching the sink.
TEST_F(SubscriberOnSystemEnumerator, UninitializeWaitsForASinkCallInProgress)
{
    // The first call blocks until released; later ones only count.
    class BlockingSink : public IMMDeviceEventSink {
    public:
        Common::UniqueHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        Common::UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<int> later{0};
        std::atomic<bool> returned{false};
        void OnMMDeviceEvent(const MMDeviceEvent&) override
        {
            if (m_first.exchange(false)) {
                SetEvent(entered.Get());
                WaitForSingleObject(release.Get(), RzTest::kHangMs);
                returned = true;
            } else {
                ++later;
            }
        }

    private:
        std::atomic<bool> m_first{true};
    } blocking;
    m_subscriber.Uninitialize();
    ASSERT_EQ(0, m_subscriber.Initialize(&blocking));

    std::atomic<bool> uninitialized{false};
    std::atomic<bool> returnedFirst{false};
    {
        // Joined on every way out, the blocked call released first.
        std::jthread notifier([&] { m_subscriber.OnDeviceAdded(L"slow"); });
        std::jthread owner;
        const struct Release {
            HANDLE event;
            ~Release() { SetEvent(event); }
        } releaseOnExit{blocking.release.Get()};

        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(blocking.entered.Get(), RzTest::kHangMs));
        owner = std::jthread([&] {
            m_subscriber.Uninitialize();
            uninitialized = true;
            returnedFirst = !blocking.returned;
        });
        // Once a notification no longer reaches the sink, Uninitialize has let go of it and
        // waits for the call in progress; that call has not been released yet.
        ASSERT_TRUE(RzTest::Eventually([&] {
            const int before = blocking.later;
            EXPECT_EQ(S_OK, m_subscriber.OnDeviceRemoved(L"during"));
            return blocking.later == before;
        }));
        EXPECT_FALSE(blocking.returned) << "a notification was held by the call in progress";
        EXPECT_FALSE(uninitialized);
    }
    EXPECT_TRUE(uninitialized);
    EXPECT_FALSE(returnedFirst) << "Uninitialize returned while the sink call was in progress";
}

TEST(MMDeviceEventSubscriber, QueryInterfaceGivesOnlyItsOwnInterfaces)
{
    Daemon::CMMDeviceEventSubscriber subscriber;
    void* out = nullptr;
    ASSERT_EQ(S_OK, subscriber.QueryInterface(__uuidof(IMMNotificationClient), &out));
    EXPECT_EQ(static_cast<IMMNotificationClient*>(&subscriber), out);
    ASSERT_EQ(S_OK, subscriber.QueryInterface(__uuidof(IUnknown), &out));
    EXPECT_EQ(static_cast<IUnknown*>(&subscriber), out);
    EXPECT_EQ(3u, subscriber.AddRef());  // two from QueryInterface

    out = &subscriber;
    EXPECT_EQ(E_NOINTERFACE, subscriber.QueryInterface(__uuidof(IMMDeviceEnumerator), &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, subscriber.QueryInterface(__uuidof(IUnknown), nullptr));
}

// The object belongs to its owner: the last Release leaves it whole and usable.
TEST(MMDeviceEventSubscriber, ReleaseToZeroLeavesItUsable)
{
    Daemon::CMMDeviceEventSubscriber subscriber;
    EXPECT_EQ(1u, subscriber.AddRef());
    EXPECT_EQ(0u, subscriber.Release());
    EXPECT_EQ(1u, subscriber.AddRef());
    EXPECT_EQ(S_OK, subscriber.OnDeviceAdded(L"still here"));
    EXPECT_EQ(0u, subscriber.Release());
}

TEST(MMDeviceEventSubscriber, UninitializeWithoutInitializeDoesNothing)
{
    Daemon::CMMDeviceEventSubscriber subscriber;
    subscriber.Uninitialize();
    EXPECT_EQ(S_OK, subscriber.OnDeviceRemoved(L"x"));
}

TEST(MMDeviceEventSubscriber, WithoutComItReportsTheFailedCreationAndReturnsTwo)
{
    RzTest::LogCapture log;
    RzTest::RecordingSink sink;
    Daemon::CMMDeviceEventSubscriber subscriber;
    ASSERT_EQ(2, subscriber.Initialize(&sink));

    const HRESULT hr = CO_E_NOTINITIALIZED;
    const std::wstring expected =
        L"Error 2 in function Daemon::CMMDeviceEventSubscriber::Initialize: CoCreateInstance returned 0x800401F0 (" +
        std::wstring(Common::HResultText(hr)) + L")";
    EXPECT_EQ(std::vector<std::wstring>{expected}, log.Texts());
    subscriber.OnDeviceAdded(L"x");
    EXPECT_TRUE(sink.Records().empty());
}
