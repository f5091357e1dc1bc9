#include "tests/fakes/settingsserver/fakezdsobjects.h"

#include "common/guid.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>

namespace RzFake {

std::string GuidText(const GUID& guid)
{
    wchar_t text[Common::GUID::kTextSize];
    Common::GUID::ToString(guid, text, Common::GUID::kTextSize);
    return Narrow(text);
}

CFakeZdsServer::CFakeZdsServer(ZdsGeneration generation) : m_generation(generation)
{
    m_factory = Make<CFakeZdsFactory>();
    const CLSID& clsid = generation == ZdsGeneration::Current ? Rerezud::CLSID_ZdsSettingsServerCurrent
                                                              : Rerezud::CLSID_ZdsSettingsServerLegacy;
    HRESULT hr = CoRegisterClassObject(clsid, m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
    if (FAILED(hr))
        ADD_FAILURE() << "CoRegisterClassObject failed: " << std::hex << hr << " (is COM initialised?)";
    m_thread = std::thread([this] { ThreadMain(); });
}

CFakeZdsServer::~CFakeZdsServer()
{
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        m_stop = true;
        m_round = nullptr;
    }
    m_threadWake.notify_all();
    m_thread.join();
    if (m_cookie != 0)
        CoRevokeClassObject(m_cookie);
    m_factory->Release();
    ReleaseFormerSubscribers();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (IZdsSettingsEvents* sink : m_subscribers)
            sink->Release();
        m_subscribers.clear();
    }
    EXPECT_EQ(0, OutstandingReferences()) << "references to the settings server's objects still held";
    EXPECT_EQ(0, OverReleases()) << "settings server objects released too often";
}

const IID& CFakeZdsServer::RootIid() const
{
    return m_generation == ZdsGeneration::Current ? Rerezud::IID_IZdsSettingsServerCurrent
                                                  : Rerezud::IID_IZdsSettingsServerLegacy;
}

// The store

void CFakeZdsServer::AddEntry(const std::wstring& name, const GUID& guid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({name, guid, {}});
}

void CFakeZdsServer::SetCurrentEntry(size_t position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_current = position;
}

std::vector<FakeZdsEntry> CFakeZdsServer::Entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

FakeZdsSetting CFakeZdsServer::Global(int32_t settingId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_globals.find(settingId);
    return it != m_globals.end() ? it->second : FakeZdsSetting{};
}

void CFakeZdsServer::SetGlobal(int32_t settingId, const FakeZdsSetting& setting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_globals[settingId] = setting;
}

FakeZdsSetting CFakeZdsServer::EntrySetting(const GUID& entry, int32_t settingId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const FakeZdsEntry& e : m_entries) {
        if (IsEqualGUID(e.guid, entry)) {
            auto it = e.settings.find(settingId);
            return it != e.settings.end() ? it->second : FakeZdsSetting{};
        }
    }
    return {};
}

void CFakeZdsServer::SetEntrySetting(const GUID& entry, int32_t settingId, const FakeZdsSetting& setting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (FakeZdsSetting* s = SettingLocked(&entry, settingId))
        *s = setting;
}

FakeZdsSetting* CFakeZdsServer::SettingLocked(const GUID* entry, int32_t settingId)
{
    if (entry == nullptr)
        return &m_globals[settingId];
    FakeZdsEntry* e = FindEntryLocked(*entry);
    return e != nullptr ? &e->settings[settingId] : nullptr;
}

FakeZdsEntry* CFakeZdsServer::FindEntryLocked(const GUID& guid)
{
    for (FakeZdsEntry& e : m_entries)
        if (IsEqualGUID(e.guid, guid))
            return &e;
    return nullptr;
}

// Calls and failures

std::vector<std::string> CFakeZdsServer::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> CFakeZdsServer::CallsStartingWith(const std::string& prefix) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> calls;
    for (const std::string& c : m_calls)
        if (c.rfind(prefix, 0) == 0)
            calls.push_back(c);
    return calls;
}

void CFakeZdsServer::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void CFakeZdsServer::Fail(const std::string& prefix, HRESULT hr)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.emplace_back(prefix, hr);
}

void CFakeZdsServer::ClearFailures()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.clear();
}

void CFakeZdsServer::SetBlobReader(std::function<HRESULT(ZdsBlobRecord*)> reader)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blobReader = std::move(reader);
}

std::function<HRESULT(ZdsBlobRecord*)> CFakeZdsServer::BlobReader() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blobReader;
}

void CFakeZdsServer::OnCall(const std::string& prefix, std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callActions.emplace_back(prefix, std::move(action));
}

std::optional<HRESULT> CFakeZdsServer::Enter(const std::string& call)
{
    std::vector<std::function<void()>> actions;
    std::optional<HRESULT> result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        for (const auto& [prefix, action] : m_callActions)
            if (call.rfind(prefix, 0) == 0)
                actions.push_back(action);
        for (const auto& [prefix, hr] : m_failures) {
            if (call.rfind(prefix, 0) == 0) {
                result = hr;
                break;
            }
        }
    }
    for (const auto& action : actions)
        action();
    return result;
}

// Subscribers and notifications

void CFakeZdsServer::Subscribe(IZdsSettingsEvents* sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscribers.push_back(sink);
}

HRESULT CFakeZdsServer::Unsubscribe(IZdsSettingsEvents* sink)
{
    IZdsSettingsEvents* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find(m_subscribers.begin(), m_subscribers.end(), sink);
        if (it == m_subscribers.end())
            return E_INVALIDARG;  // not subscribed
        if (m_keepFormer)
            m_former.push_back(*it);
        else
            released = *it;
        m_subscribers.erase(it);
    }
    if (released != nullptr)
        released->Release();
    return S_OK;
}

size_t CFakeZdsServer::SubscriberCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_subscribers.size();
}

void CFakeZdsServer::KeepFormerSubscribers(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepFormer = keep;
}

void CFakeZdsServer::ReleaseFormerSubscribers()
{
    std::vector<IZdsSettingsEvents*> former;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        former.swap(m_former);
    }
    for (IZdsSettingsEvents* sink : former)
        sink->Release();
}

std::vector<IZdsSettingsEvents*> CFakeZdsServer::SnapshotSinks()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<IZdsSettingsEvents*> sinks = m_subscribers;
    sinks.insert(sinks.end(), m_former.begin(), m_former.end());
    for (IZdsSettingsEvents* sink : sinks)
        sink->AddRef();
    return sinks;
}

void CFakeZdsServer::RaiseChanged(int32_t argument)
{
    for (IZdsSettingsEvents* sink : SnapshotSinks()) {
        sink->OnChanged(argument);
        sink->Release();
    }
}

void CFakeZdsServer::RaiseSettingChanged(const GUID& entry, int32_t settingId)
{
    for (IZdsSettingsEvents* sink : SnapshotSinks()) {
        sink->OnSettingChanged(&entry, settingId);
        sink->Release();
    }
}

// The server's thread

void CFakeZdsServer::ThreadMain()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    m_threadId = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(m_threadMutex);
    while (!m_stop) {
        if (!m_work.empty()) {
            std::vector<std::function<void()>> work;
            work.swap(m_work);
            lock.unlock();
            for (auto& w : work)
                w();
            lock.lock();
            m_workDone += work.size();
            m_threadDone.notify_all();
        } else if (m_round) {
            std::function<void()> round = m_round;
            lock.unlock();
            round();
            ++m_rounds;
            lock.lock();
            m_threadDone.notify_all();
        } else {
            m_threadWake.wait(lock);
        }
    }
    lock.unlock();
    CoUninitialize();
}

void CFakeZdsServer::Run(std::function<void()> work)
{
    std::unique_lock<std::mutex> lock(m_threadMutex);
    m_work.push_back(std::move(work));
    const uint64_t ticket = ++m_workQueued;
    m_threadWake.notify_all();
    m_threadDone.wait(lock, [&] { return m_workDone >= ticket; });
}

void CFakeZdsServer::StartRaising(std::function<void()> round)
{
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        m_round = std::move(round);
    }
    m_threadWake.notify_all();
}

void CFakeZdsServer::StopRaising()
{
    std::unique_lock<std::mutex> lock(m_threadMutex);
    m_round = nullptr;
    // An empty piece of work queued behind it: a round under way ends before this returns.
    m_work.push_back([] {});
    const uint64_t ticket = ++m_workQueued;
    m_threadWake.notify_all();
    m_threadDone.wait(lock, [&] { return m_workDone >= ticket; });
}

void CFakeZdsServer::WaitRounds(uint64_t rounds)
{
    const uint64_t target = m_rounds + rounds;
    std::unique_lock<std::mutex> lock(m_threadMutex);
    m_threadDone.wait(lock, [&] { return m_rounds >= target || !m_round; });
}

} // namespace RzFake
