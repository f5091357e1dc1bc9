#include "casmore/rerezudmodule/rerezudmodulelib/source/crashreporter.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/libraryfolder.h"
#include "common/log.h"
#include "common/uniqueresource.h"
#include "productinfo/libraryloader.h"
#include "productinfo/productinfo.h"
#include "productinfo/productinfokeys.h"

#include <windows.h>

#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

namespace Rerezud {
namespace {

constexpr const wchar_t* kLibraryName = L"QuellanSharedMemory.dll";
constexpr const char* kCreateClientExport = "CreateClient";
constexpr const wchar_t* kTestExceptionVariable = L"QLSVC_SENTRY_DEBUGGER";

std::string Narrow(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), n, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(n - 1));
    return narrow;
}

std::string ChannelName()
{
    // The lookup reports its own failures and gives the default then.
    const Torvane::ProductInfoResult channel =
        Torvane::GetProductInfoEntry(Torvane::kCrashReportChannelKey, Torvane::kDefaultCrashReportChannel);
    return Narrow(channel.value != nullptr ? channel.value : Torvane::kDefaultCrashReportChannel);
}

} // namespace

CCrashReporter::CCrashReporter() : m_ownFolder(true), m_sleep([](uint32_t ms) { Sleep(ms); }) {}

CCrashReporter::CCrashReporter(std::wstring libraryFolder, SleepFunction sleep)
    : m_ownFolder(false), m_libraryFolder(std::move(libraryFolder)), m_sleep(std::move(sleep))
{
}

const std::wstring& CCrashReporter::LibraryFolder() const
{
    return m_ownFolder ? OwnLibraryFolder() : m_libraryFolder;
}

void CCrashReporter::InitLocked()
{
    ++m_attemptsMade;
    const std::string channel = ChannelName();
    const std::wstring& folder = LibraryFolder();
    if (folder.empty())
        return;

    Common::UniqueHmodule library(Torvane::LoadLibraryByFullPath((folder + kLibraryName).c_str()));
    if (!library)
        return;
    auto create = reinterpret_cast<CreateCrashReportClientFn>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), kCreateClientExport)));
    if (create == nullptr)
        return;

    // The client's code lives in the library: whatever it throws is caught, and done
    // with, before a failed library is freed.
    CrashReportClient* client = nullptr;
    bool usable = false;
    try {
        client = create(channel.c_str());
        // A null client is taken as a failed one rather than called.
        usable = client != nullptr && client->Initialise();
    } catch (...) {
        usable = false;
    }
    if (usable) {
        m_client = client;
        Common::LogA(4, "Torvane", "[Rerezud]-[Sentry]init client successful");
        library.Release();  // kept, with the client, until the process ends
        return;
    }
    m_client = nullptr;
    Common::LogA(4, "Torvane", "[Rerezud]-[Sentry]init client failed");
}

void CCrashReporter::InitCrashReportClient() noexcept
{
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        InitLocked();
    } catch (...) {
    }
}

void CCrashReporter::SendBreadcrumb(const char* text) noexcept
{
    if (text == nullptr)
        return;
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_client == nullptr && m_attemptsMade < m_maxAttempts)
            InitLocked();
        if (m_client != nullptr)
            m_client->Send(text, std::strlen(text), 0);
    } catch (...) {
    }
}

void CCrashReporter::ReportCurrentException() noexcept
{
    try {
        std::exception_ptr current = std::current_exception();
        if (!current)
            return;
        std::string message = "error-";
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            if (const char* what = e.what())
                message += what;
        } catch (...) {
            return;
        }

        std::unique_lock<std::mutex> lock(m_mutex);
        m_attemptsMade = 0;
        while (m_client == nullptr && m_attemptsMade < m_maxAttempts) {
            InitLocked();
            // Not while holding the lock: other threads' breadcrumbs go on meanwhile.
            lock.unlock();
            m_sleep(static_cast<uint32_t>(m_retryDelayMs));
            lock.lock();
        }
        if (m_client != nullptr)
            m_client->Send(message.data(), message.size(), 0);
    } catch (...) {
    }
}

void CCrashReporter::RaiseTestExceptionIfRequested() noexcept
{
    // The size asked for counts the terminator, so a variable set to "" still counts as set.
    if (GetEnvironmentVariableW(kTestExceptionVariable, nullptr, 0) == 0)
        return;
    try {
        throw std::runtime_error("Test exception from Rerezud!");
    } catch (...) {
        ReportCurrentException();
    }
}

bool CCrashReporter::HasClient() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client != nullptr;
}

int32_t CCrashReporter::AttemptsMade() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_attemptsMade;
}

} // namespace Rerezud
