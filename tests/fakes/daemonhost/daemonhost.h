#pragma once

#include "daemon/idaemonhost.h"
#include "daemon/imodule.h"

#include <guiddef.h>

#include <string>
#include <utility>
#include <vector>

namespace RzTest {

// Calls of a test's doubles in order, as "who.what" texts ("host.OnModuleStateChanged").
using Journal = std::vector<std::string>;

// The host service as the module framework sees it: serves modules by class id and
// records every call. Not thread-safe (the framework calls it on the request's thread).
class FakeDaemonHost final : public IDaemonHost {
public:
    explicit FakeDaemonHost(Journal* journal = nullptr) : m_journal(journal) {}

    void AddModule(const GUID& classId, Daemon::IModule* module);
    // The module whose GetState is read at every state-changed notification.
    void WatchState(Daemon::IModule* module) { m_watched = module; }

    std::vector<GUID> findRequests;        // every FindModule, in order
    int notifications = 0;                 // OnModuleStateChanged calls
    std::vector<int> statesAtNotification; // the watched module's state at each of them
    int reservedCalls = 0;                 // calls of slots 0, 1 and 3 (modules make none)

    void Reserved0() override { ++reservedCalls; }
    void Reserved1() override { ++reservedCalls; }
    // Journal: "host.FindModule <module name>", or the class id's text when none is served.
    Daemon::IModule* FindModule(const GUID& classId) override;
    void Reserved3() override { ++reservedCalls; }
    int OnModuleStateChanged() override;

private:
    Journal* m_journal;
    Daemon::IModule* m_watched = nullptr;
    std::vector<std::pair<GUID, Daemon::IModule*>> m_modules;
};

// The host's daemon manager as a requesting object: answers the daemon-manager id only.
class FakeDaemonManager final : public Common::IInterfaceProvider {
public:
    void* Destroy(unsigned int) override { return this; }
    void* FindInterface(const GUID& interfaceId) override;
};

// Narrow copy of a wide text of ASCII characters (journal entries).
std::string Narrow(const wchar_t* text);

} // namespace RzTest
