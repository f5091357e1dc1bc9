#pragma once

#include "common/comptr.h"
#include "tests/fakes/audio/value.h"

#include <windows.h>

#include <mmdeviceapi.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace FakeAudio {

// Every operation of the fake objects that a test can count or make fail.
enum class Op {
    CreateEnumerator,  // the enumerator class factory's CreateInstance
    EnumAudioEndpoints,
    GetDefaultAudioEndpoint,
    GetDevice,
    RegisterEndpointNotificationCallback,
    UnregisterEndpointNotificationCallback,
    CollectionGetCount,
    CollectionItem,
    DeviceGetId,
    DeviceGetState,
    DeviceActivate,
    OpenPropertyStore,
    QueryEndpoint,  // IMMDevice::QueryInterface for IMMEndpoint
    GetDataFlow,
    StoreGetCount,
    StoreGetAt,
    StoreGetValue,
    CreatePolicyConfig,  // the policy-configuration class factory's CreateInstance
    PolicyGetPropertyValue,
    PolicySetPropertyValue,
    PolicySetEndpointVisibility,
    PolicyUnusedSlot,  // any slot the project's declaration marks unused; always E_NOTIMPL
    Count
};
const char* OpName(Op op);

// The two stores that IPolicyConfig selects by its flag. Device is also the store that
// IMMDevice::OpenPropertyStore shows, as on Windows.
enum class Store { Device, Effects };

// Which endpoint or key a fault is limited to; empty fields match any.
struct FaultFilter {
    std::wstring endpoint = {};
    std::optional<PROPERTYKEY> key = std::nullopt;
};
inline constexpr int kAlways = -1;

// One change that IPolicyConfig made, in call order.
struct Change {
    enum class Kind { Property, Visibility } kind;
    std::wstring endpoint;
    Store store = Store::Device;
    PROPERTYKEY key = {};
    Value value;
    bool visible = false;
    // "<id> fx {FMTID},5 = text \"...\"", "<id> device {..},0 = bool true", "<id> visible false".
    std::wstring ToString() const;
};

enum class Delivery {
    CallerThread,      // the clients are called on the calling thread before Fire returns
    OtherThread,       // on the machine's notification thread (MTA); Fire waits for it
    OtherThreadAsync,  // queued for the notification thread; WaitForDeliveries waits
};

class Machine;
class TrackedObject;
class ClassFactory;

// Handle to one modelled endpoint, for chained set-up; it refers to the machine by id.
class Endpoint {
public:
    Endpoint(Machine& machine, std::wstring id) : m_machine(&machine), m_id(std::move(id)) {}
    const std::wstring& Id() const { return m_id; }
    const wchar_t* IdText() const { return m_id.c_str(); }

    Endpoint& State(DWORD state);
    Endpoint& Property(const PROPERTYKEY& key, Value value);    // device store
    Endpoint& FxProperty(const PROPERTYKEY& key, Value value);  // effects store
    Endpoint& FormFactor(ULONG formFactor);                      // PKEY_AudioEndpoint_FormFactor
    Endpoint& DeviceString(const wchar_t* text);                 // the device-string key 39
    Endpoint& Default(ERole role);
    Endpoint& DefaultForAllRoles();

private:
    Machine* m_machine;
    std::wstring m_id;
};

// One in-process model of the machine's audio endpoints; see fakeaudio.h for its use.
// All operations may be called from any thread.
class Machine {
public:
    // Initialises COM (STA) on this thread, registers the MMDevice enumerator and the
    // policy-configuration class here and on the notification thread, which it starts.
    Machine();
    // Revokes the classes, ends the notification thread and frees every fake object.
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- the model -------------------------------------------------------------------
    // Endpoints enumerate in the order they were added. An id added twice is replaced.
    Endpoint AddEndpoint(const std::wstring& id, EDataFlow flow, DWORD state = DEVICE_STATE_ACTIVE);
    Endpoint At(const std::wstring& id) { return Endpoint(*this, id); }
    void RemoveEndpoint(const std::wstring& id);  // also from the defaults
    bool HasEndpoint(const std::wstring& id) const;
    void SetState(const std::wstring& id, DWORD state);
    // An empty id clears the default. Roles: eConsole, eMultimedia, eCommunications.
    void SetDefault(EDataFlow flow, ERole role, const std::wstring& id);
    void SetDefaultForAllRoles(EDataFlow flow, const std::wstring& id);
    // Test-side access to the stores; writes here are not journalled.
    void SetProperty(const std::wstring& id, Store store, const PROPERTYKEY& key, Value value);
    Value Property(const std::wstring& id, Store store, const PROPERTYKEY& key) const;  // VT_EMPTY if absent
    bool IsVisible(const std::wstring& id) const;  // endpoints start visible
    // Every stored value of the endpoint, "device <key> = <value>" then "fx ...", in key
    // order, and its visibility last: two endpoints set up alike compare equal.
    std::vector<std::wstring> PropertyTexts(const std::wstring& id) const;

    // --- objects for tests that call the interfaces themselves (all counted) ----------
    Common::ComPtr<IMMDeviceEnumerator> NewEnumerator();
    Common::ComPtr<IMMDevice> OpenDevice(const std::wstring& id);  // null for an unknown id

    // --- registration ----------------------------------------------------------------
    // Class objects registered with CoRegisterClassObject are found in the apartment that
    // registered them only. The machine registers on its own thread and on its (MTA)
    // notification thread; a test thread of its own that runs code under test in another
    // STA holds one of these for as long as that code runs. COM must be initialised.
    class ThreadRegistration {
    public:
        explicit ThreadRegistration(Machine& machine);
        ~ThreadRegistration();
        ThreadRegistration(const ThreadRegistration&) = delete;
        ThreadRegistration& operator=(const ThreadRegistration&) = delete;
        HRESULT Result() const { return m_result; }

    private:
        DWORD m_enumeratorCookie = 0;
        DWORD m_policyCookie = 0;
        HRESULT m_result = S_OK;
    };

    // --- faults ------------------------------------------------------------------------
    // The next `times` calls of op that match the filter fail with hr (kAlways: every call).
    // Faults are tried in the order they were added. An op whose call names no endpoint
    // (enumeration, class creation) matches only filters without an endpoint.
    void Fail(Op op, HRESULT hr, FaultFilter filter = {}, int times = kAlways);
    void FailOnce(Op op, HRESULT hr, FaultFilter filter = {}) { Fail(op, hr, std::move(filter), 1); }
    void ClearFaults();

    // --- what the code did ---------------------------------------------------------------
    int Calls(Op op) const;  // every call, failed ones included
    std::vector<Change> Changes() const;
    std::vector<std::wstring> ChangeTexts() const;
    void ClearChanges();

    // --- notifications -------------------------------------------------------------------
    void FireDeviceStateChanged(const std::wstring& id, DWORD state, Delivery d = Delivery::CallerThread);
    void FireDeviceAdded(const std::wstring& id, Delivery d = Delivery::CallerThread);
    void FireDeviceRemoved(const std::wstring& id, Delivery d = Delivery::CallerThread);
    // A null id tells the clients that no default endpoint is left.
    void FireDefaultDeviceChanged(EDataFlow flow, ERole role, const wchar_t* id, Delivery d = Delivery::CallerThread);
    void FirePropertyValueChanged(const std::wstring& id, const PROPERTYKEY& key,
                                  Delivery d = Delivery::CallerThread);
    void WaitForDeliveries();
    size_t RegisteredClients() const;
    DWORD NotificationThreadId() const { return m_notifierThreadId; }

    // --- reference counts ---------------------------------------------------------------
    // Every fault of COM lifetime seen so far: objects still referenced, releases below
    // zero, calls on released objects, notification clients left registered. Empty when
    // all balanced.
    std::vector<std::wstring> Problems() const;
    int LiveObjects() const;

    // --- used by the fake objects --------------------------------------------------------
    struct EndpointModel {
        std::wstring id;
        EDataFlow flow = eRender;
        DWORD state = DEVICE_STATE_ACTIVE;
        std::map<PROPERTYKEY, Value, KeyLess> device;
        std::map<PROPERTYKEY, Value, KeyLess> effects;
        bool visible = true;
    };
    // Counts the call and answers the injected HRESULT, or S_OK.
    HRESULT Enter(Op op, const wchar_t* endpoint = nullptr, const PROPERTYKEY* key = nullptr);
    // Runs f on the endpoint under the machine's lock; false when there is none.
    bool WithEndpoint(const wchar_t* id, const std::function<void(EndpointModel&)>& f);
    std::vector<std::wstring> EndpointIds(EDataFlow flow, DWORD stateMask) const;
    std::wstring DefaultEndpoint(EDataFlow flow, ERole role) const;
    void Record(Change change);
    void Adopt(TrackedObject* object);
    void NoteProblem(std::wstring problem);
    HRESULT RegisterClient(IMMNotificationClient* client);
    HRESULT UnregisterClient(IMMNotificationClient* client);
    IClassFactory* EnumeratorFactory();
    IClassFactory* PolicyFactory();

private:
    struct Fault {
        Op op;
        HRESULT hr;
        FaultFilter filter;
        int remaining;
    };
    struct Client {
        IMMNotificationClient* client;
        int inFlight = 0;
        std::vector<DWORD> deliveringThreads;
    };

    EndpointModel* Find(const std::wstring& id);
    const EndpointModel* Find(const std::wstring& id) const;
    void Deliver(Delivery d, std::function<void(IMMNotificationClient*)> call);
    void DeliverHere(const std::function<void(IMMNotificationClient*)>& call);
    void NotifierLoop();

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<EndpointModel>> m_endpoints;
    std::map<std::pair<int, int>, std::wstring> m_defaults;
    std::vector<Fault> m_faults;
    int m_calls[static_cast<int>(Op::Count)] = {};
    std::vector<Change> m_changes;
    std::vector<std::unique_ptr<TrackedObject>> m_objects;
    std::vector<std::wstring> m_problems;

    std::vector<std::shared_ptr<Client>> m_clients;
    std::condition_variable m_clientsChanged;

    std::unique_ptr<ClassFactory> m_enumeratorFactory;
    std::unique_ptr<ClassFactory> m_policyFactory;
    HRESULT m_comInit = E_FAIL;
    std::unique_ptr<ThreadRegistration> m_registration;

    std::thread m_notifier;
    DWORD m_notifierThreadId = 0;
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::vector<std::function<void()>> m_queue;
    int m_queueBusy = 0;
    bool m_stop = false;
};

} // namespace FakeAudio
