#pragma once

// A settings server of either generation for tests. It registers its class in the test's
// own process (CoRegisterClassObject), so the client under test reaches it through
// CoCreateInstance; every server object made shares this one store. It records every
// call as a text, "Interface.Operation(arguments)", can fail any call, keeps subscribers
// and raises their notifications on the calling thread or on a thread of its own.
//
// Call texts (<owner> is "global" or an entry's GUID text, see GuidText):
//   Factory.CreateInstance(<iid>)            Server.Open(<client name>)
//   Server.GetSelection()                    Selection.GetCurrentEntry()
//   Server.GetEntryCount()                   Server.GetEntryAt(<position>)
//   Server.GetEntry(<guid>)                  Server.GetGlobalSettings()
//   Server.Subscribe()                       Server.Unsubscribe()
//   Server.AddEntry(<name>, <guid>)          Entry.GetGuid(<guid>)
//   Entry.GetSettings(<guid>)                Collection.GetItem(<owner>, <setting id>)
//   Item.GetBool(<owner>/<id>, in=<value the out parameter held>), likewise GetUInt, GetFloat
//   Item.PutBool(<owner>/<id>, <value>), likewise PutUInt, PutFloat
//   Item.GetBlob(<owner>/<id>, <record>), Item.PutBlob(<owner>/<id>, <record>), with
//   <record> "vt=<vt> dims=<n> lbound=<l> elements=<n> count=<n>" ("array=null count=<n>")
//
// The server holds no lock while it calls a sink, so handlers may call back into it.
// Its destructor fails the running test when any reference to its objects is still
// held or one was released too often: destroy the client first.

#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettingsserver.h"

#include <windows.h>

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

namespace RzFake {

using Rerezud::IZdsSettingItem;
using Rerezud::IZdsSettingsCollection;
using Rerezud::IZdsSettingsEntry;
using Rerezud::IZdsSettingsEvents;
using Rerezud::IZdsSettingsSelection;
using Rerezud::IZdsSettingsServer;
using Rerezud::ZdsBlobRecord;

enum class ZdsGeneration { Current, Legacy };

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string GuidText(const GUID& guid);

struct FakeZdsSetting {
    VARIANT_BOOL boolValue = VARIANT_FALSE;
    uint32_t uintValue = 0;
    float floatValue = 0.0f;
    // None: a blob read leaves the offered record as it is.
    std::optional<std::vector<uint8_t>> blob;
};

struct FakeZdsEntry {
    std::wstring name;
    GUID guid;
    std::map<int32_t, FakeZdsSetting> settings;
};

class CFakeZdsObjectBase;

class CFakeZdsServer {
public:
    explicit CFakeZdsServer(ZdsGeneration generation);
    ~CFakeZdsServer();
    CFakeZdsServer(const CFakeZdsServer&) = delete;
    CFakeZdsServer& operator=(const CFakeZdsServer&) = delete;

    ZdsGeneration Generation() const { return m_generation; }
    const IID& RootIid() const;

    // The store. An entry added here (or by a client) is current when it is the first.
    void AddEntry(const std::wstring& name, const GUID& guid);
    void SetCurrentEntry(size_t position);
    std::vector<FakeZdsEntry> Entries() const;
    FakeZdsSetting Global(int32_t settingId) const;
    void SetGlobal(int32_t settingId, const FakeZdsSetting& setting);
    // An unknown entry reads as a default setting; writing one to it adds nothing.
    FakeZdsSetting EntrySetting(const GUID& entry, int32_t settingId) const;
    void SetEntrySetting(const GUID& entry, int32_t settingId, const FakeZdsSetting& setting);

    // Calls, in order.
    std::vector<std::string> Calls() const;
    // Calls whose text starts with prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    void ClearCalls();

    // From now on every call whose text starts with prefix returns hr without doing
    // anything; hr S_OK makes it succeed without giving its out values. The first rule
    // added that matches wins.
    void Fail(const std::string& prefix, HRESULT hr);
    void ClearFailures();
    // Answers Item.GetBlob in place of the store (after the call is recorded).
    void SetBlobReader(std::function<HRESULT(ZdsBlobRecord* record)> reader);
    // Runs action each time a call whose text starts with prefix comes in, after it is
    // recorded and before it does anything, on the calling thread and outside the
    // server's lock (so it may call the server or its clients): a way to make something
    // happen in the middle of a client's operation.
    void OnCall(const std::string& prefix, std::function<void()> action);

    // Subscribers.
    size_t SubscriberCount() const;
    // A sink that unsubscribes is kept, referenced, and still raised to: a server whose
    // deliveries were already under way. ReleaseFormerSubscribers lets them go.
    void KeepFormerSubscribers(bool keep);
    void ReleaseFormerSubscribers();
    // Raise to every subscriber (and former one) on the calling thread.
    void RaiseChanged(int32_t argument = 0);
    void RaiseSettingChanged(const GUID& entry, int32_t settingId);

    // The server's own thread (in the multithreaded apartment). Run queues work and
    // waits for it; StartRaising repeats round until StopRaising; Rounds counts them.
    // None of these may be called from the server's thread itself.
    void Run(std::function<void()> work);
    void StartRaising(std::function<void()> round);
    void StopRaising();
    uint64_t Rounds() const { return m_rounds; }
    // Waits until rounds more rounds have ended.
    void WaitRounds(uint64_t rounds);
    DWORD ThreadId() const { return m_threadId; }

    // References held on the server's objects, and releases beyond zero.
    long OutstandingReferences() const { return m_references; }
    long OverReleases() const { return m_overReleases; }

    // Used by the server's objects.
    // Records the call; a value when a failure rule answers it.
    std::optional<HRESULT> Enter(const std::string& call);
    template <typename T, typename... Args>
    T* Make(Args&&... args);
    std::mutex& Mutex() const { return m_mutex; }
    // Under Mutex().
    // A global setting (entry null) or one of an entry; null for an unknown entry.
    FakeZdsSetting* SettingLocked(const GUID* entry, int32_t settingId);
    FakeZdsEntry* FindEntryLocked(const GUID& guid);
    std::vector<FakeZdsEntry>& EntriesLocked() { return m_entries; }
    size_t CurrentEntryLocked() const { return m_current; }
    std::function<HRESULT(ZdsBlobRecord*)> BlobReader() const;
    void Subscribe(IZdsSettingsEvents* sink);
    HRESULT Unsubscribe(IZdsSettingsEvents* sink);
    void CountAddRef() { ++m_references; }
    void CountRelease() { --m_references; }
    void CountOverRelease() { ++m_overReleases; }

private:
    std::vector<IZdsSettingsEvents*> SnapshotSinks();
    void ThreadMain();

    const ZdsGeneration m_generation;
    mutable std::mutex m_mutex;
    std::vector<FakeZdsEntry> m_entries;
    size_t m_current = 0;
    std::map<int32_t, FakeZdsSetting> m_globals;
    std::vector<std::string> m_calls;
    std::vector<std::pair<std::string, HRESULT>> m_failures;
    std::function<HRESULT(ZdsBlobRecord*)> m_blobReader;
    std::vector<std::pair<std::string, std::function<void()>>> m_callActions;
    std::vector<IZdsSettingsEvents*> m_subscribers;  // each holds a reference
    std::vector<IZdsSettingsEvents*> m_former;       // each holds a reference
    bool m_keepFormer = false;
    std::vector<std::unique_ptr<CFakeZdsObjectBase>> m_objects;  // kept until the end

    std::atomic<long> m_references{0};
    std::atomic<long> m_overReleases{0};

    IClassFactory* m_factory = nullptr;
    DWORD m_cookie = 0;

    // The server's thread; guarded by m_threadMutex.
    std::mutex m_threadMutex;
    std::condition_variable m_threadWake;
    std::condition_variable m_threadDone;
    std::vector<std::function<void()>> m_work;
    uint64_t m_workDone = 0;
    uint64_t m_workQueued = 0;
    std::function<void()> m_round;
    bool m_stop = false;
    std::atomic<uint64_t> m_rounds{0};
    std::atomic<DWORD> m_threadId{0};
    std::thread m_thread;
};

// A COM object of the server; never freed before the server, so that a release too many
// is counted instead of touching freed memory.
class CFakeZdsObjectBase {
public:
    virtual ~CFakeZdsObjectBase() = default;
};

template <typename T, typename... Args>
T* CFakeZdsServer::Make(Args&&... args)
{
    auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T* raw = object.get();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_objects.push_back(std::move(object));
    return raw;
}

} // namespace RzFake
