// The fake stack's own behaviour that other tests rely on: what it models, how it counts
// references, how faults and notifications work.
#include "audio/endpoints/endpointkeys.h"
#include "audio/endpoints/policyconfig.h"
#include "common/propvariant.h"
#include "common/uniqueresource.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"
#include "tests/support/waits.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using FakeAudio::Delivery;
using FakeAudio::Op;
using FakeAudio::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The third number in the braces is 0 for the render ids and 1 for the capture id, but the fake
// takes the flow from AddEndpoint and not from the id.
const wchar_t kSpeakers[] = L"{0.0.0.00000000}.{speakers}";
const wchar_t kHeadphones[] = L"{0.0.0.00000000}.{headphones}";
const wchar_t kMicrophone[] = L"{0.0.1.00000000}.{microphone}";

// Goes through COM activation as the code under test does, so class registration, the
// CreateEnumerator count and its faults all take part; Machine::NewEnumerator would bypass them.
// On failure the pointer is empty and result holds the code.
Common::ComPtr<IMMDeviceEnumerator> CreateEnumerator(HRESULT* result = nullptr)
{
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.PutVoid());
    if (result != nullptr)
        *result = hr;
    return enumerator;
}

// Reads the ids back through the interfaces, in collection order. An item whose Item or GetId call
// fails is left out, so such a failure shows up as a list that is too short.
std::vector<std::wstring> Ids(IMMDeviceCollection* collection)
{
    std::vector<std::wstring> ids;
    UINT count = 0;
    collection->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
        Common::ComPtr<IMMDevice> device;
        Common::UniqueCoTaskMemString id;
        if (SUCCEEDED(collection->Item(i, device.Put())) && SUCCEEDED(device->GetId(id.Put())))
            ids.push_back(id.Get());
    }
    return ids;
}

class FakeAudioTest : public FakeAudio::Test {};

} // namespace

TEST_F(FakeAudioTest, EnumeratesByFlowAndStateAndAnswersDefaultsAndIds)
{
    audio.AddEndpoint(kSpeakers, eRender).DefaultForAllRoles();
    audio.AddEndpoint(kHeadphones, eRender, DEVICE_STATE_UNPLUGGED);
    // A default for one role only: the eConsole lookup for capture further down relies on that
    // role being unset.
    audio.AddEndpoint(kMicrophone, eCapture).Default(eCommunications);

    auto enumerator = CreateEnumerator();
    ASSERT_TRUE(enumerator);
    // Expected ids are listed in the order the endpoints were added. The last case has no match,
    // since the one unplugged endpoint is a render endpoint, and must give an empty collection
    // with S_OK.
    struct Case {
        EDataFlow flow;
        DWORD mask;
        std::vector<std::wstring> ids;
    } cases[] = {
        {eRender, DEVICE_STATE_ACTIVE, {kSpeakers}},
        {eRender, DEVICE_STATEMASK_ALL, {kSpeakers, kHeadphones}},
        {eAll, DEVICE_STATE_ACTIVE, {kSpeakers, kMicrophone}},
        {eCapture, DEVICE_STATE_UNPLUGGED, {}},
    };
    for (const Case& c : cases) {
        Common::ComPtr<IMMDeviceCollection> collection;
        ASSERT_EQ(S_OK, enumerator->EnumAudioEndpoints(c.flow, c.mask, collection.Put()));
        EXPECT_EQ(c.ids, Ids(collection.Get())) << c.flow << " " << c.mask;
    }
    Common::ComPtr<IMMDeviceCollection> none;
    // A zero mask is an argument error, unlike a valid mask that happens to match nothing.
    EXPECT_EQ(E_INVALIDARG, enumerator->EnumAudioEndpoints(eRender, 0, none.Put()));

    Common::ComPtr<IMMDevice> device;
    EXPECT_EQ(S_OK, enumerator->GetDefaultAudioEndpoint(eCapture, eCommunications, device.Put()));
    // The call before this one filled device; a failing call has to leave it null.
    EXPECT_EQ(E_NOTFOUND, enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, device.Put()));
    EXPECT_FALSE(device);
    EXPECT_EQ(E_NOTFOUND, enumerator->GetDevice(L"{no such endpoint}", device.Put()));
    // Lookup by id is not limited to active endpoints: the headphones are unplugged and still
    // found.
    ASSERT_EQ(S_OK, enumerator->GetDevice(kHeadphones, device.Put()));
    DWORD state = 0;
    EXPECT_EQ(S_OK, device->GetState(&state));
    EXPECT_EQ(static_cast<DWORD>(DEVICE_STATE_UNPLUGGED), state);
    Common::ComPtr<IMMEndpoint> endpoint;
    ASSERT_EQ(S_OK, device.As(endpoint));
    EDataFlow flow = eAll;
    EXPECT_EQ(S_OK, endpoint->GetDataFlow(&flow));
    EXPECT_EQ(eRender, flow);
}

TEST_F(FakeAudioTest, TwoRenderEndpointsOneDefaultOneWhoseStoreFails)
{
    audio.AddEndpoint(kSpeakers, eRender).FormFactor(1).DefaultForAllRoles();
    audio.AddEndpoint(kHeadphones, eRender).FormFactor(3);
    // The fault is tied to the headphones, so opening the speakers' store has to keep working.
    audio.Fail(Op::OpenPropertyStore, E_ACCESSDENIED, {.endpoint = kHeadphones});

    auto enumerator = CreateEnumerator();
    Common::ComPtr<IMMDeviceCollection> collection;
    ASSERT_EQ(S_OK, enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection.Put()));
    // The results are collected and compared as a list, which also pins the order: index 0 is the
    // speakers and index 1 the headphones. Item itself succeeds for both, as the fault sits on
    // OpenPropertyStore.
    std::vector<HRESULT> opened;
    for (UINT i = 0; i < 2; ++i) {
        Common::ComPtr<IMMDevice> device;
        Common::ComPtr<IPropertyStore> store;
        ASSERT_EQ(S_OK, collection->Item(i, device.Put()));
        opened.push_back(device->OpenPropertyStore(STGM_READ, store.Put()));
    }
    EXPECT_THAT(opened, ElementsAre(S_OK, E_ACCESSDENIED));
    Common::ComPtr<IMMDevice> byDefault;
    ASSERT_EQ(S_OK, enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, byDefault.Put()));
    Common::UniqueCoTaskMemString id;
    ASSERT_EQ(S_OK, byDefault->GetId(id.Put()));
    EXPECT_STREQ(kSpeakers, id.Get());
}

TEST_F(FakeAudioTest, PolicyConfigReachesBothStoresAndJournalsEveryChange)
{
    audio.AddEndpoint(kSpeakers, eRender).FormFactor(1);
    Common::ComPtr<IPolicyConfig> policy;
    ASSERT_EQ(S_OK, CoCreateInstance(kPolicyConfigClassId, nullptr, CLSCTX_ALL, kPolicyConfigInterfaceId,
                                     policy.PutVoid()));
    const PROPERTYKEY fxKey = {{0xD04E05A6, 0x594B, 0x4FB6, {0xA8, 0x0D, 0x01, 0xAF, 0x5E, 0xED, 0x7D, 0x1D}}, 5};
    Value text = Value::Text(L"{AAAAAAAA-0000-0000-0000-000000000001}");
    Value modes = Value::TextVector({L"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}"});
    // Hidden here and shown again below, so the journal has to keep both changes and not just the
    // final state.
    EXPECT_EQ(S_OK, policy->SetEndpointVisibility(kSpeakers, FALSE));
    // The same key goes to both stores with different values: TRUE selects the effects store
    // (journalled as fx), FALSE the device store. If the two were mixed up, the reads below would
    // return the wrong value.
    EXPECT_EQ(S_OK, policy->SetPropertyValue(kSpeakers, TRUE, fxKey, &text.Get()));
    EXPECT_EQ(S_OK, policy->SetPropertyValue(kSpeakers, FALSE, fxKey, &modes.Get()));
    EXPECT_FALSE(audio.IsVisible(kSpeakers));
    EXPECT_EQ(S_OK, policy->SetEndpointVisibility(kSpeakers, TRUE));
    // A write to an unknown endpoint fails and is not journalled; the list below has four entries
    // for the four writes that succeeded.
    EXPECT_EQ(E_NOTFOUND, policy->SetEndpointVisibility(L"{gone}", TRUE));

    EXPECT_THAT(audio.ChangeTexts(),
                ElementsAre(std::wstring(kSpeakers) + L" visible false",
                            std::wstring(kSpeakers) + L" fx {D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},5 = text "
                                                      L"\"{AAAAAAAA-0000-0000-0000-000000000001}\"",
                            std::wstring(kSpeakers) + L" device {D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},5 = texts "
                                                      L"[\"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}\"]",
                            std::wstring(kSpeakers) + L" visible true"));
    EXPECT_TRUE(audio.IsVisible(kSpeakers));

    // The device store is the one the endpoint's property store shows; the effects store is apart.
    Common::UniquePropVariant read;
    EXPECT_EQ(S_OK, policy->GetPropertyValue(kSpeakers, TRUE, fxKey, read.Put()));
    EXPECT_EQ(text, Value(read.Get()));
    auto device = audio.OpenDevice(kSpeakers);
    Common::ComPtr<IPropertyStore> store;
    ASSERT_EQ(S_OK, device->OpenPropertyStore(STGM_READ, store.Put()));
    EXPECT_EQ(S_OK, store->GetValue(fxKey, read.Put()));
    EXPECT_EQ(modes, Value(read.Get()));

    // Writing VT_EMPTY leaves the property absent.
    Value empty;
    EXPECT_EQ(S_OK, policy->SetPropertyValue(kSpeakers, TRUE, fxKey, &empty.Get()));
    // The key held text until the write above. Machine::Property answers an absent key with an
    // empty Value, hence the check on the type.
    EXPECT_EQ(VT_EMPTY, audio.Property(kSpeakers, FakeAudio::Store::Effects, fxKey).Type());
}

// Uses a machine of its own instead of the fixture, whose destructor would turn the problem
// provoked here into a test failure.
TEST(FakeAudioPolicyConfig, OperationsSitAtTheirSlotsAndUnusedSlotsAreFlagged)
{
    FakeAudio::Machine audio;
    audio.AddEndpoint(kSpeakers, eRender);
    {
        // Lives in an inner scope so that the object is released before Problems() is read;
        // otherwise a leak would be listed as well.
        Common::ComPtr<IPolicyConfig> policy;
        ASSERT_EQ(S_OK, CoCreateInstance(kPolicyConfigClassId, nullptr, CLSCTX_ALL, kPolicyConfigInterfaceId,
                                         policy.PutVoid()));
        // After IUnknown's three: the 9th, 10th and 12th operations.
        void** vtable = *reinterpret_cast<void***>(policy.Get());
        using SetVisibility = HRESULT(STDMETHODCALLTYPE*)(IPolicyConfig*, PCWSTR, BOOL);
        // Calls through the raw table because an ordinary call would use the same interface
        // declaration on both sides and succeed even if the order of the operations were wrong.
        // Entry 3 + 11 = 14 is the twelfth operation after IUnknown, and the object is passed as
        // the explicit first argument.
        EXPECT_EQ(S_OK, reinterpret_cast<SetVisibility>(vtable[3 + 11])(policy.Get(), kSpeakers, FALSE));
        using SetValue = HRESULT(STDMETHODCALLTYPE*)(IPolicyConfig*, PCWSTR, BOOL, const PROPERTYKEY&,
                                                     const PROPVARIANT*);
        Value one = Value::UInt(1);
        // Entry 12 writes to the effects store and entry 11 below reads the same key back, so the
        // two slots confirm each other.
        EXPECT_EQ(S_OK, reinterpret_cast<SetValue>(vtable[3 + 9])(policy.Get(), kSpeakers, TRUE, kFormFactorKey,
                                                                  &one.Get()));
        using GetValue = HRESULT(STDMETHODCALLTYPE*)(IPolicyConfig*, PCWSTR, BOOL, const PROPERTYKEY&, PROPVARIANT*);
        Common::UniquePropVariant read;
        EXPECT_EQ(S_OK, reinterpret_cast<GetValue>(vtable[3 + 8])(policy.Get(), kSpeakers, TRUE, kFormFactorKey,
                                                                  read.Put()));
        EXPECT_EQ(one, Value(read.Get()));
        // Answers E_NOTIMPL, and the call is both counted and noted as a problem.
        EXPECT_EQ(E_NOTIMPL, policy->Unused11());
    }
    EXPECT_EQ(1, audio.Calls(Op::PolicyUnusedSlot));
    // Has to be an ASSERT, as the next line indexes the list.
    ASSERT_EQ(1u, audio.Problems().size());
    EXPECT_THAT(audio.Problems()[0], HasSubstr(L"operation 11 called"));
}

// Provokes problems on purpose, so it too keeps clear of the fixture.
TEST(FakeAudioReferences, LeaksOverReleasesAndLateCallsAreProblems)
{
    FakeAudio::Machine audio;
    audio.AddEndpoint(kSpeakers, eRender);
    // Detach gives up the smart pointer's reference without releasing it, which leaves a count of
    // one for the code below to drop by hand.
    IMMDevice* leaked = audio.OpenDevice(kSpeakers).Detach();
    EXPECT_EQ(1, audio.LiveObjects());
    ASSERT_EQ(1u, audio.Problems().size());
    EXPECT_EQ(std::wstring(L"IMMDevice ") + kSpeakers + L" leaked: 1 reference(s) left", audio.Problems()[0]);

    // Leaks are worked out from the current counts each time Problems() is called, so this release
    // makes the report disappear.
    leaked->Release();
    EXPECT_THAT(audio.Problems(), IsEmpty());
    leaked->Release();  // the fake keeps released objects allocated, so this is safe here
    DWORD state = 0;
    EXPECT_EQ(E_UNEXPECTED, leaked->GetState(&state));
    auto problems = audio.Problems();
    // Unlike a leak, these two were noted when they happened and stay in the list, in that order.
    // The object is no longer referenced, so no leak entry is added.
    ASSERT_EQ(2u, problems.size());
    EXPECT_THAT(problems[0], HasSubstr(L"released more often than referenced"));
    EXPECT_THAT(problems[1], HasSubstr(L"GetState called after its last Release"));
}

TEST(FakeAudioReferences, FilledValueThatIsNotEmptyIsAProblem)
{
    FakeAudio::Machine audio;
    audio.AddEndpoint(kSpeakers, eRender).DeviceString(L"HDAUDIO\\X\\1");
    {
        // The scope ends with the device and the store released, which leaves the filled value as
        // the only problem.
        auto device = audio.OpenDevice(kSpeakers);
        Common::ComPtr<IPropertyStore> store;
        ASSERT_EQ(S_OK, device->OpenPropertyStore(STGM_READ, store.Put()));
        Common::UniquePropVariant value;
        ASSERT_EQ(S_OK, store->GetValue(kDeviceStringKey, value.Put()));
        EXPECT_EQ(S_OK, store->GetValue(kDeviceStringKey, value.Address()));  // not cleared first
        PropVariantClear(value.Address());
    }
    ASSERT_EQ(1u, audio.Problems().size());
    EXPECT_THAT(audio.Problems()[0], HasSubstr(L"still holds text \"HDAUDIO\\X\\1\""));
}

TEST_F(FakeAudioTest, FaultsFailOnceOrAlwaysForTheirEndpointAndKey)
{
    audio.AddEndpoint(kSpeakers, eRender).FormFactor(1).DeviceString(L"x");
    audio.AddEndpoint(kHeadphones, eRender).FormFactor(3);
    // Three kinds of filter: by endpoint, by key on whichever endpoint, and none at all.
    audio.Fail(Op::OpenPropertyStore, E_ACCESSDENIED, {.endpoint = kHeadphones});
    audio.FailOnce(Op::StoreGetValue, E_OUTOFMEMORY, {.key = kDeviceStringKey});
    audio.FailOnce(Op::CreateEnumerator, REGDB_E_CLASSNOTREG);

    HRESULT hr = S_OK;
    // The first creation uses up the single fault and the second succeeds; both are counted, which
    // gives the 2 at the end.
    EXPECT_FALSE(CreateEnumerator(&hr));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
    auto enumerator = CreateEnumerator(&hr);
    ASSERT_TRUE(enumerator);

    // Returns the store along with the result. The device is released when the lambda returns, so
    // the store is used afterwards without it.
    auto open = [&](const wchar_t* id) {
        Common::ComPtr<IMMDevice> device;
        Common::ComPtr<IPropertyStore> store;
        enumerator->GetDevice(id, device.Put());
        HRESULT result = device->OpenPropertyStore(STGM_READ, store.Put());
        return std::make_pair(result, std::move(store));
    };
    // Repeated to show that a fault set with Fail is still there after its first hit.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(E_ACCESSDENIED, open(kHeadphones).first);
    auto [result, store] = open(kSpeakers);
    ASSERT_EQ(S_OK, result);
    Common::UniquePropVariant value;
    EXPECT_EQ(S_OK, store->GetValue(kFormFactorKey, value.Put()));  // other key: not failed
    EXPECT_EQ(E_OUTOFMEMORY, store->GetValue(kDeviceStringKey, value.Put()));
    EXPECT_EQ(S_OK, store->GetValue(kDeviceStringKey, value.Put()));  // once only
    // Two failed opens of the headphones and one successful open of the speakers.
    EXPECT_EQ(3, audio.Calls(Op::OpenPropertyStore));
    EXPECT_EQ(2, audio.Calls(Op::CreateEnumerator));
}

namespace {

// Records what it is told, from whichever thread.
class RecordingClient : public IMMNotificationClient {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The client lives on the test's stack, so its lifetime does not depend on references and
    // nothing is counted.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR id, DWORD state) override
    {
        return Note(L"state " + std::wstring(id) + L" " + std::to_wstring(state));
    }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR id) override { return Note(L"added " + std::wstring(id)); }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR id) override { return Note(L"removed " + std::wstring(id)); }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) override
    {
        // The id is null when a flow and role have no default any more, so it must not go into a
        // wstring unchecked.
        return Note(L"default " + std::to_wstring(flow) + L" " + std::to_wstring(role) + L" " +
                    (id != nullptr ? id : L"(null)"));
    }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR id, const PROPERTYKEY key) override
    {
        return Note(L"property " + std::wstring(id) + L" " + FakeAudio::KeyText(key));
    }

    // Neither vector is locked: a test may read them, or fire on its own thread, only while no
    // delivery to this client is pending on another thread.
    std::vector<std::wstring> events;
    std::vector<DWORD> threads;
    // Runs inside the callback on the delivering thread, after the event is recorded, so that a
    // test can hold a callback open.
    std::function<void()> during;

private:
    HRESULT Note(std::wstring e)
    {
        events.push_back(std::move(e));
        threads.push_back(GetCurrentThreadId());
        if (during)
            during();
        return S_OK;
    }
};

} // namespace

TEST_F(FakeAudioTest, NotificationsReachRegisteredClientsOnTheChosenThread)
{
    auto enumerator = CreateEnumerator();
    RecordingClient client;
    ASSERT_EQ(S_OK, enumerator->RegisterEndpointNotificationCallback(&client));
    audio.FireDeviceAdded(kSpeakers);
    // OtherThread returns once the callback has run, so this event is recorded before the next two
    // are queued.
    audio.FireDeviceStateChanged(kSpeakers, DEVICE_STATE_UNPLUGGED, Delivery::OtherThread);
    audio.FireDefaultDeviceChanged(eRender, eConsole, nullptr, Delivery::OtherThreadAsync);
    audio.FirePropertyValueChanged(kSpeakers, kFormFactorKey, Delivery::OtherThreadAsync);
    // The two queued events must be finished before the test's own thread fires the next one;
    // otherwise the order would be open and two threads would append to the client's vectors at
    // once.
    audio.WaitForDeliveries();
    audio.FireDeviceRemoved(kSpeakers);
    EXPECT_EQ(S_OK, enumerator->UnregisterEndpointNotificationCallback(&client));
    // Fired after unregistration, so it must not appear among the events below.
    audio.FireDeviceAdded(kHeadphones);
    EXPECT_EQ(E_NOTFOUND, enumerator->UnregisterEndpointNotificationCallback(&client));

    const std::wstring id = kSpeakers;
    // The 8 is DEVICE_STATE_UNPLUGGED, and the two zeros are eRender and eConsole.
    EXPECT_THAT(client.events,
                ElementsAre(L"added " + id, L"state " + id + L" 8", L"default 0 0 (null)",
                            L"property " + id + L" {1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},0", L"removed " + id));
    // The first and last events were fired with the default delivery, on the caller's thread, and
    // the three between on the notification thread.
    const DWORD self = GetCurrentThreadId(), other = audio.NotificationThreadId();
    EXPECT_NE(self, other);
    EXPECT_THAT(client.threads, ElementsAre(self, other, other, other, self));
}

TEST_F(FakeAudioTest, UnregisteringWaitsForACallbackRunningOnAnotherThread)
{
    auto enumerator = CreateEnumerator();
    RecordingClient client;
    // Both events are manual-reset and start unsignalled. One tells the test that the callback has
    // begun, the other lets the callback end.
    Common::UniqueHandle inside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Common::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> finished{false};
    // Set before the client is registered, so no callback can run while the function is being
    // assigned. The wait is bounded so that a broken test ends instead of hanging.
    client.during = [&] {
        SetEvent(inside.Get());
        WaitForSingleObject(release.Get(), RzTest::kHangMs);
        finished = true;
    };
    ASSERT_EQ(S_OK, enumerator->RegisterEndpointNotificationCallback(&client));
    audio.FireDeviceAdded(kSpeakers, Delivery::OtherThreadAsync);
    // Unregistering may start only once the callback is running; with no call in flight it would
    // have nothing to wait for and the test would prove nothing.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside.Get(), RzTest::kHangMs));

    HRESULT unregistered = E_FAIL;
    std::atomic<bool> finishedFirst{false};
    // Needs its own thread, because the call blocks until the release event is set and it is the
    // test's thread that sets it.
    std::jthread unregistering([&] {
        unregistered = enumerator->UnregisterEndpointNotificationCallback(&client);
        // Takes a sample as soon as unregistering has returned; false means that it did not wait
        // for the callback.
        finishedFirst = finished.load();
    });
    // Once the client is gone from the machine, unregistering waits for the callback, which
    // has not been released yet.
    const bool removed = RzTest::Eventually([&] { return audio.RegisteredClients() == 0; });
    // Set even if removed is false. The expectations come after the join, so a failure leaves no
    // thread blocked.
    SetEvent(release.Get());
    unregistering.join();
    // The callback uses locals of this test, so the notification thread has to be done with it
    // before they go.
    audio.WaitForDeliveries();
    EXPECT_TRUE(removed);
    EXPECT_EQ(S_OK, unregistered);
    EXPECT_TRUE(finishedFirst) << "unregistering returned while the callback ran";
}

TEST_F(FakeAudioTest, StaThreadOfTheTestsOwnNeedsARegistration)
{
    audio.AddEndpoint(kSpeakers, eRender);
    HRESULT with = E_FAIL;
    std::thread([&] {
        HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CreateEnumerator();  // reaches Wine's own enumerator, not the fake
        {
            // The inner scope revokes the registration while COM is still initialised on this
            // thread.
            FakeAudio::Machine::ThreadRegistration registration(audio);
            CreateEnumerator(&with);
        }
        if (SUCCEEDED(init))
            CoUninitialize();
    }).join();
    EXPECT_EQ(S_OK, with);
    // Only the creation made under the registration reached the fake.
    EXPECT_EQ(1, audio.Calls(Op::CreateEnumerator));
}
