/*
 * Stands in for the daemon's host and manager, recording what modules ask of them. Journal entries
 * are written only when the test supplied a journal.
 */
#include "tests/fakes/daemonhost/daemonhost.h"

#include "common/guid.h"
#include "daemon/frameworkids.h"


namespace RzTest {

void FakeDaemonHost::AddModule(const GUID& classId, Daemon::IModule* module)
{
    m_modules.emplace_back(classId, module);
}

Daemon::IModule* FakeDaemonHost::FindModule(const GUID& classId)
{
    findRequests.push_back(classId);
    Daemon::IModule* found = nullptr;
    // There is no break, so the module added last for an id wins.
    for (const auto& [id, module] : m_modules)
        if (IsEqualGUID(id, classId))
            found = module;
    if (m_journal != nullptr) {
        wchar_t text[Common::GUID::kTextSize] = L"";
        Common::GUID::ToString(classId, text, Common::GUID::kTextSize);
        m_journal->push_back("host.FindModule " + Narrow(found != nullptr ? found->GetName() : text));
    }
    return found;
}

int FakeDaemonHost::OnModuleStateChanged()
{
    ++notifications;
    // Entries line up with the notification count only if WatchState was called before the first
    // notification.
    if (m_watched != nullptr)
        statesAtNotification.push_back(m_watched->GetState());
    if (m_journal != nullptr)
        m_journal->push_back("host.OnModuleStateChanged");
    return 0;
}

void* FakeDaemonManager::FindInterface(const GUID& interfaceId)
{
    return IsEqualGUID(interfaceId, Daemon::kDaemonManagerId) ? this : nullptr;
}

std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    // Null gives an empty string. The cast keeps the low byte, so U+0141 would turn into 'A'
    // (0x41).
    for (const wchar_t* p = text; p != nullptr && *p != L'\0'; ++p)
        narrow.push_back(static_cast<char>(*p));
    return narrow;
}

} // namespace RzTest
