/*
 * Keeps the endpoints and defaults, the faults, call counts, journal and problems, and delivers
 * notifications. m_lock guards all of these and the client list; it is not recursive, so code that
 * holds it must use Find and not a method that locks again. A second lock, m_queueLock, guards the
 * queue of the notifier thread, which the constructor starts and the destructor drains and joins.
 * Client callbacks run with neither lock held, which lets them call back into the machine.
 */
#include "tests/fakes/audio/machine.h"

#include "audio/endpoints/endpointkeys.h"
#include "audio/endpoints/policyconfig.h"
#include "tests/fakes/audio/objects.h"

#include <algorithm>
#include <future>

namespace FakeAudio {

const char* OpName(Op op)
{
    // Indexed by the value of Op, so the order must match the enum. The assertion below catches a
    // missing name but not two that are swapped.
    static const char* const names[] = {
        "CreateEnumerator", "EnumAudioEndpoints", "GetDefaultAudioEndpoint", "GetDevice",
        "RegisterEndpointNotificationCallback", "UnregisterEndpointNotificationCallback", "CollectionGetCount",
        "CollectionItem", "DeviceGetId", "DeviceGetState", "DeviceActivate", "OpenPropertyStore", "QueryEndpoint",
        "GetDataFlow", "StoreGetCount", "StoreGetAt", "StoreGetValue", "CreatePolicyConfig",
        "PolicyGetPropertyValue", "PolicySetPropertyValue", "PolicySetEndpointVisibility", "PolicyUnusedSlot"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(Op::Count));
    return names[static_cast<int>(op)];
}

// A visibility change uses only endpoint and visible; store, key and value count for property
// writes alone.
std::wstring Change::ToString() const
{
    if (kind == Kind::Visibility)
        return endpoint + (visible ? L" visible true" : L" visible false");
    return endpoint + (store == Store::Effects ? L" fx " : L" device ") + KeyText(key) + L" = " + value.ToString();
}

// --- Endpoint --------------------------------------------------------------------------

Endpoint& Endpoint::State(DWORD state)
{
    // An Endpoint finds its model by id on each call, so once the endpoint has been removed this
    // changes nothing.
    m_machine->SetState(m_id, state);
    return *this;
}

Endpoint& Endpoint::Property(const PROPERTYKEY& key, Value value)
{
    m_machine->SetProperty(m_id, Store::Device, key, std::move(value));
    return *this;
}

Endpoint& Endpoint::FxProperty(const PROPERTYKEY& key, Value value)
{
    m_machine->SetProperty(m_id, Store::Effects, key, std::move(value));
    return *this;
}

Endpoint& Endpoint::FormFactor(ULONG formFactor) { return Property(kFormFactorKey, Value::UInt(formFactor)); }

Endpoint& Endpoint::DeviceString(const wchar_t* text) { return Property(kDeviceStringKey, Value::Text(text)); }

Endpoint& Endpoint::Default(ERole role)
{
    Machine& m = *m_machine;
    EDataFlow flow = eRender;
    // Only the flow is fetched under the lock. SetDefault takes m_lock itself and would deadlock
    // if it were called from inside this function.
    m.WithEndpoint(m_id.c_str(), [&](Machine::EndpointModel& e) { flow = e.flow; });
    m.SetDefault(flow, role, m_id);
    return *this;
}

Endpoint& Endpoint::DefaultForAllRoles()
{
    for (ERole role : {eConsole, eMultimedia, eCommunications})
        Default(role);
    return *this;
}

// --- registration ----------------------------------------------------------------------

Machine::ThreadRegistration::ThreadRegistration(Machine& machine)
{
    // Serves creations in the calling thread's apartment, and REGCLS_MULTIPLEUSE lets one
    // registration answer any number of them.
    m_result = CoRegisterClassObject(__uuidof(MMDeviceEnumerator), machine.EnumeratorFactory(), CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &m_enumeratorCookie);
    if (SUCCEEDED(m_result))
        m_result = CoRegisterClassObject(kPolicyConfigClassId, machine.PolicyFactory(), CLSCTX_INPROC_SERVER,
                                         REGCLS_MULTIPLEUSE, &m_policyCookie);
    // A failure is noted as a problem and not thrown, so it surfaces through Problems().
    if (FAILED(m_result))
        machine.NoteProblem(L"CoRegisterClassObject failed on thread " + std::to_wstring(GetCurrentThreadId()) +
                            L" (is COM initialised there?)");
}

Machine::ThreadRegistration::~ThreadRegistration()
{
    // A zero cookie stands for a class that was not registered, so after a partial failure only
    // what succeeded is revoked. COM wants this done in the apartment that registered.
    if (m_policyCookie != 0)
        CoRevokeClassObject(m_policyCookie);
    if (m_enumeratorCookie != 0)
        CoRevokeClassObject(m_enumeratorCookie);
}

// --- lifetime --------------------------------------------------------------------------

Machine::Machine()
    : m_enumeratorFactory(std::make_unique<ClassFactory>(*this, Op::CreateEnumerator)),
      m_policyFactory(std::make_unique<ClassFactory>(*this, Op::CreatePolicyConfig))
{
    // Must come before the registration, which needs COM. S_FALSE, for a thread already
    // initialised this way, is a success too and is balanced in the destructor; a thread already
    // in the MTA gives a failure and is left alone.
    m_comInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_registration = std::make_unique<ThreadRegistration>(*this);

    // The constructor blocks until the notifier has registered its classes and sent its thread id.
    // Deliver and WaitForDeliveries compare against that id, so it has to be set before a test can
    // call them.
    std::promise<DWORD> started;
    std::future<DWORD> startedId = started.get_future();
    m_notifier = std::thread([this, &started] {
        // Windows delivers endpoint notifications on MTA threads of its own.
        HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // The scope ends before CoUninitialize, so the classes are revoked while COM is still
            // up.
            ThreadRegistration registration(*this);
            started.set_value(GetCurrentThreadId());
            NotifierLoop();
        }
        if (SUCCEEDED(hr))
            CoUninitialize();
    });
    m_notifierThreadId = startedId.get();
}

Machine::~Machine()
{
    // Queued callbacks run to their end while the model and the clients still exist.
    WaitForDeliveries();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Set under the lock so that the notifier cannot miss it between testing its condition and
        // going to sleep.
        m_stop = true;
    }
    m_queueChanged.notify_all();
    m_notifier.join();
    // Revoked after the notifier is gone and before COM is shut down. Both belong to the thread
    // that built the machine, so the machine must be destroyed there too.
    m_registration.reset();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Goes by ownership and not by reference count: pointers to fake objects that are still
        // held elsewhere dangle from here on.
        m_objects.clear();
    }
    if (SUCCEEDED(m_comInit))
        CoUninitialize();
}

IClassFactory* Machine::EnumeratorFactory() { return m_enumeratorFactory.get(); }
IClassFactory* Machine::PolicyFactory() { return m_policyFactory.get(); }

// --- the model -------------------------------------------------------------------------

Machine::EndpointModel* Machine::Find(const std::wstring& id)
{
    for (auto& e : m_endpoints)
        if (e->id == id)
            return e.get();
    return nullptr;
}

const Machine::EndpointModel* Machine::Find(const std::wstring& id) const
{
    return const_cast<Machine*>(this)->Find(id);
}

Endpoint Machine::AddEndpoint(const std::wstring& id, EDataFlow flow, DWORD state)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto model = std::make_unique<EndpointModel>();
    model->id = id;
    model->flow = flow;
    model->state = state;
    // Adding a known id again replaces its model in place: state, stores and visibility start
    // afresh, but the position in the enumeration and the defaults that name the id remain.
    if (EndpointModel* old = Find(id))
        *old = std::move(*model);
    else
        m_endpoints.push_back(std::move(model));
    return Endpoint(*this, id);
}

void Machine::RemoveEndpoint(const std::wstring& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::erase_if(m_endpoints, [&](const auto& e) { return e->id == id; });
    // Defaults that name the endpoint go with it, so looking them up finds nothing instead of a
    // stale id.
    std::erase_if(m_defaults, [&](const auto& d) { return d.second == id; });
}

bool Machine::HasEndpoint(const std::wstring& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return Find(id) != nullptr;
}

void Machine::SetState(const std::wstring& id, DWORD state)
{
    WithEndpoint(id.c_str(), [&](EndpointModel& e) { e.state = state; });
}

void Machine::SetDefault(EDataFlow flow, ERole role, const std::wstring& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An empty id removes the default. Other ids are stored without checking that such an endpoint
    // exists.
    if (id.empty())
        m_defaults.erase({flow, role});
    else
        m_defaults[{flow, role}] = id;
}

void Machine::SetDefaultForAllRoles(EDataFlow flow, const std::wstring& id)
{
    for (ERole role : {eConsole, eMultimedia, eCommunications})
        SetDefault(flow, role, id);
}

void Machine::SetProperty(const std::wstring& id, Store store, const PROPERTYKEY& key, Value value)
{
    WithEndpoint(id.c_str(), [&](EndpointModel& e) {
        auto& values = store == Store::Effects ? e.effects : e.device;
        // An empty value and an absent key are the same thing to the model: Property returns an
        // empty Value for a missing key.
        if (value.Type() == VT_EMPTY)
            values.erase(key);
        else
            values[key] = std::move(value);
    });
}

Value Machine::Property(const std::wstring& id, Store store, const PROPERTYKEY& key) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const EndpointModel* e = Find(id);
    // An unknown endpoint and an absent key give the same answer, so a caller who must tell them
    // apart needs HasEndpoint.
    if (e == nullptr)
        return Value();
    const auto& values = store == Store::Effects ? e->effects : e->device;
    auto it = values.find(key);
    return it != values.end() ? it->second : Value();
}

bool Machine::IsVisible(const std::wstring& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const EndpointModel* e = Find(id);
    return e != nullptr && e->visible;
}

std::vector<std::wstring> Machine::PropertyTexts(const std::wstring& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::wstring> texts;
    const EndpointModel* e = Find(id);
    if (e == nullptr)
        return texts;
    for (const auto& [key, value] : e->device)
        texts.push_back(L"device " + KeyText(key) + L" = " + value.ToString());
    for (const auto& [key, value] : e->effects)
        texts.push_back(L"fx " + KeyText(key) + L" = " + value.ToString());
    // The last entry is the visibility, after the device properties and then the effects. An
    // unknown endpoint gives an empty list without even this entry.
    texts.push_back(e->visible ? L"visible" : L"hidden");
    return texts;
}

// Runs f with m_lock held, so f must not call a machine method that locks it, nor keep the
// reference after it returns. Returns false, without calling f, for a null or unknown id.
bool Machine::WithEndpoint(const wchar_t* id, const std::function<void(EndpointModel&)>& f)
{
    if (id == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    EndpointModel* e = Find(id);
    if (e == nullptr)
        return false;
    f(*e);
    return true;
}

std::vector<std::wstring> Machine::EndpointIds(EDataFlow flow, DWORD stateMask) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::wstring> ids;
    // One shared bit is enough: the mask 0x9 (active or unplugged) takes an endpoint in state 8,
    // as 8 & 9 is 8, and leaves out one in state 2.
    for (const auto& e : m_endpoints)
        if ((flow == eAll || e->flow == flow) && (e->state & stateMask) != 0)
            ids.push_back(e->id);
    return ids;
}

std::wstring Machine::DefaultEndpoint(EDataFlow flow, ERole role) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_defaults.find({flow, role});
    return it != m_defaults.end() ? it->second : std::wstring();
}

Common::ComPtr<IMMDeviceEnumerator> Machine::NewEnumerator()
{
    return Common::ComPtr<IMMDeviceEnumerator>::Attach(NewEnumeratorObject(*this));
}

Common::ComPtr<IMMDevice> Machine::OpenDevice(const std::wstring& id)
{
    // Does not go through the enumerator, so the counts and faults of GetDevice are not touched.
    if (!HasEndpoint(id))
        return nullptr;
    return Common::ComPtr<IMMDevice>::Attach(NewDeviceObject(*this, id));
}

// --- faults and records ----------------------------------------------------------------

void Machine::Fail(Op op, HRESULT hr, FaultFilter filter, int times)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Enter takes the first fault that matches, so of two that overlap the one added earlier is
    // used up first.
    m_faults.push_back({op, hr, std::move(filter), times});
}

void Machine::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.clear();
}

HRESULT Machine::Enter(Op op, const wchar_t* endpoint, const PROPERTYKEY* key)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Counted before the faults are looked at, so calls made to fail are included.
    ++m_calls[static_cast<int>(op)];
    for (Fault& f : m_faults) {
        // Zero means used up. With times 2 the count goes 2, 1, 0 over two failing calls and the
        // third call passes.
        if (f.op != op || f.remaining == 0)
            continue;
        // A fault limited to an endpoint does not match a call that names none; the key filter
        // below works the same way.
        if (!f.filter.endpoint.empty() && (endpoint == nullptr || f.filter.endpoint != endpoint))
            continue;
        if (f.filter.key && (key == nullptr || !SameKey(*f.filter.key, *key)))
            continue;
        // A negative count is not lowered, so such a fault never runs out.
        if (f.remaining > 0)
            --f.remaining;
        return f.hr;
    }
    return S_OK;
}

int Machine::Calls(Op op) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls[static_cast<int>(op)];
}

void Machine::Record(Change change)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_changes.push_back(std::move(change));
}

std::vector<Change> Machine::Changes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_changes;
}

std::vector<std::wstring> Machine::ChangeTexts() const
{
    std::vector<std::wstring> texts;
    // Works on the copy that Changes() returns. Taking m_lock around this loop would deadlock, as
    // Changes() takes it too.
    for (const Change& c : Changes())
        texts.push_back(c.ToString());
    return texts;
}

void Machine::ClearChanges()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_changes.clear();
}

// The object stays allocated until the machine ends, even after its last release, which is what
// allows a late call to be noticed and reported.
void Machine::Adopt(TrackedObject* object)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_objects.emplace_back(object);
}

void Machine::NoteProblem(std::wstring problem)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_problems.push_back(std::move(problem));
}

std::vector<std::wstring> Machine::Problems() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Starts with what was noted as it happened and adds leaks and registered clients as they
    // stand now, so a later call can return fewer. Describe runs under m_lock and must not take
    // it.
    std::vector<std::wstring> problems = m_problems;
    for (const auto& o : m_objects)
        if (o->References() > 0)
            problems.push_back(o->Describe() + L" leaked: " + std::to_wstring(o->References()) +
                               L" reference(s) left");
    for (const auto& c : m_clients) {
        wchar_t text[64];
        // At 63 characters or more no terminator is written, hence the next line.
        _snwprintf(text, 63, L"notification client %p left registered", static_cast<void*>(c->client));
        text[63] = L'\0';
        problems.push_back(text);
    }
    return problems;
}

int Machine::LiveObjects() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(
        std::count_if(m_objects.begin(), m_objects.end(), [](const auto& o) { return o->References() > 0; }));
}

// --- notifications ---------------------------------------------------------------------

HRESULT Machine::RegisterClient(IMMNotificationClient* client)
{
    if (client == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    // Shared, so that a delivery in progress keeps the entry alive after it has left m_clients.
    // Registering a client twice makes two entries: it is then called twice per event and has to
    // be unregistered twice.
    auto entry = std::make_shared<Client>();
    entry->client = client;
    m_clients.push_back(std::move(entry));
    return S_OK;
}

HRESULT Machine::UnregisterClient(IMMNotificationClient* client)
{
    if (client == nullptr)
        return E_POINTER;
    std::unique_lock<std::mutex> lock(m_lock);
    auto it = std::find_if(m_clients.begin(), m_clients.end(), [&](const auto& c) { return c->client == client; });
    if (it == m_clients.end())
        return E_NOTFOUND;
    // Copied before the erase, which invalidates the iterator; the wait below still needs the
    // entry.
    std::shared_ptr<Client> entry = *it;
    m_clients.erase(it);
    entry->client = nullptr;  // no new call starts
    // Like Windows, no callback runs after unregistration has returned; a client that
    // unregisters from inside its own callback does not wait for itself.
    const DWORD self = GetCurrentThreadId();
    // The wait gives up m_lock, which the deliveries need in order to finish.
    m_clientsChanged.wait(lock, [&] {
        // Calls on this thread are deducted: with two in flight, one of them the callback that is
        // unregistering, others is 1 and the wait goes on until the other thread is done.
        int others = entry->inFlight -
                     static_cast<int>(std::count(entry->deliveringThreads.begin(), entry->deliveringThreads.end(), self));
        return others == 0;
    });
    return S_OK;
}

size_t Machine::RegisteredClients() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_clients.size();
}

void Machine::DeliverHere(const std::function<void(IMMNotificationClient*)>& call)
{
    const DWORD self = GetCurrentThreadId();
    std::vector<std::shared_ptr<Client>> clients;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Works on a copy so that callbacks can register and unregister freely. A client added
        // during the delivery does not get this event.
        clients = m_clients;
    }
    for (const auto& c : clients) {
        IMMNotificationClient* client;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Reading the pointer and raising inFlight happen under one lock, so UnregisterClient
            // either clears the pointer first and the call is skipped, or sees the count and
            // waits.
            client = c->client;
            if (client == nullptr)
                continue;  // unregistered meanwhile
            ++c->inFlight;
            c->deliveringThreads.push_back(self);
        }
        call(client);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            --c->inFlight;
            // Removes a single entry, because a callback that fires again on its own thread puts
            // the same id in the list more than once.
            c->deliveringThreads.erase(std::find(c->deliveringThreads.begin(), c->deliveringThreads.end(), self));
        }
        m_clientsChanged.notify_all();
    }
}

void Machine::Deliver(Delivery d, std::function<void(IMMNotificationClient*)> call)
{
    // On the notifier thread a queued OtherThread delivery would wait for the very thread it
    // blocks, so there every kind of delivery runs at once.
    if (d == Delivery::CallerThread || GetCurrentThreadId() == m_notifierThreadId) {
        DeliverHere(call);
        return;
    }
    // Held by shared_ptr because std::function requires a copyable target and a promise cannot be
    // copied. It stays null for an asynchronous delivery, which nobody waits for.
    std::shared_ptr<std::promise<void>> done;
    std::future<void> delivered;
    if (d == Delivery::OtherThread) {
        done = std::make_shared<std::promise<void>>();
        delivered = done->get_future();
    }
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.push_back([this, call = std::move(call), done] {
            DeliverHere(call);
            if (done)
                done->set_value();
        });
    }
    m_queueChanged.notify_all();
    // Waits with the queue lock released, as the notifier needs it to pick up the task.
    if (done)
        delivered.get();
}

void Machine::NotifierLoop()
{
    std::unique_lock<std::mutex> lock(m_queueLock);
    for (;;) {
        m_queueChanged.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        // Tested instead of m_stop, so whatever is still queued when the machine stops is run
        // before the thread ends.
        if (m_queue.empty())
            return;
        std::function<void()> task = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        // Raised under the same lock that took the task off the queue; otherwise WaitForDeliveries
        // could see an empty queue and return while the callback still runs.
        ++m_queueBusy;
        lock.unlock();
        task();
        lock.lock();
        --m_queueBusy;
        // Wakes WaitForDeliveries, which waits on the same condition variable as this loop.
        m_queueChanged.notify_all();
    }
}

void Machine::WaitForDeliveries()
{
    // From inside a callback on the notifier, m_queueBusy could not fall to zero and the wait
    // would never end.
    if (GetCurrentThreadId() == m_notifierThreadId)
        return;
    std::unique_lock<std::mutex> lock(m_queueLock);
    m_queueChanged.wait(lock, [&] { return m_queue.empty() && m_queueBusy == 0; });
}

void Machine::FireDeviceStateChanged(const std::wstring& id, DWORD state, Delivery d)
{
    // The id is captured by value, because an asynchronous delivery can run after the caller's
    // string is gone.
    Deliver(d, [id, state](IMMNotificationClient* c) { c->OnDeviceStateChanged(id.c_str(), state); });
}

void Machine::FireDeviceAdded(const std::wstring& id, Delivery d)
{
    Deliver(d, [id](IMMNotificationClient* c) { c->OnDeviceAdded(id.c_str()); });
}

void Machine::FireDeviceRemoved(const std::wstring& id, Delivery d)
{
    Deliver(d, [id](IMMNotificationClient* c) { c->OnDeviceRemoved(id.c_str()); });
}

void Machine::FireDefaultDeviceChanged(EDataFlow flow, ERole role, const wchar_t* id, Delivery d)
{
    // Keeps null distinct from an empty id, and copies the text since the caller's pointer may not
    // last until a queued delivery runs.
    std::optional<std::wstring> text;
    if (id != nullptr)
        text = id;
    Deliver(d, [flow, role, text](IMMNotificationClient* c) {
        c->OnDefaultDeviceChanged(flow, role, text ? text->c_str() : nullptr);
    });
}

void Machine::FirePropertyValueChanged(const std::wstring& id, const PROPERTYKEY& key, Delivery d)
{
    Deliver(d, [id, key](IMMNotificationClient* c) { c->OnPropertyValueChanged(id.c_str(), key); });
}

} // namespace FakeAudio
