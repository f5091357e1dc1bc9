#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"

#include "audio/apoutils/aporesolver.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointlists.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/infcount.h"
#include "common/deadline.h"
#include "common/format.h"
#include "common/log.h"
#include "common/processshutdown.h"
#include "common/uniqueresource.h"
#include "productinfo/productinfo.h"
#include "productinfo/productinfokeys.h"
#include "win32helper/registryhelper.h"

#include <cwchar>
#include <string>
#include <utility>

namespace Rerezud {

namespace {

constexpr const char kCategory[] = "Torvane";

SYSTEMTIME SystemUtc()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    return now;
}

std::wstring ProductId()
{
    const wchar_t* id = Torvane::GetProductInfoEntry(Torvane::kProductIdKey, Torvane::kDefaultProductId).value;
    return id != nullptr ? id : Torvane::kDefaultProductId;
}

// How long, in all, the library's unload waits for what the host left running: an unload
// takes 5 s at most, and the rest of it (the loader's own work, the exit routines, pinning)
// has to fit in what is left.
constexpr DWORD kUnloadBudgetMs = 4500;

// The library's module object, from GetInstance until EndInstance.
std::atomic<CDaemonModule*> g_instance{nullptr};

} // namespace

CDaemonModule& CDaemonModule::GetInstance()
{
    // A pointer, so that the runtime registers no exit routine for it.
    static CDaemonModule* const instance = [] {
        auto* module = new CDaemonModule;
        g_instance.store(module);
        return module;
    }();
    return *instance;
}

void CDaemonModule::EndInstance()
{
    CDaemonModule* const module = g_instance.exchange(nullptr);
    // At process exit the platform has ended the other threads, and reclaims the module's
    // memory and every outside object it holds.
    if (module == nullptr || Common::IsProcessEnding())
        return;
    if (module->ShutDown(kUnloadBudgetMs)) {
        delete module;
        return;
    }
    // Something still runs in the library: the object stays for it, and the library stays
    // mapped, so that none of its code runs after the unmapping.
    Common::LogA(2, kCategory, "Rerezud: work still running at unload; the library stays loaded");
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&g_instance), &self);
}

CDaemonModule::CDaemonModule(Settings settings)
    : Daemon::AListeningModule(L"Rerezud", L"Rerezud"),
      m_quietPeriod(settings.quietPeriodMs),
      m_preLauncher(settings.preLaunchDelayMs, settings.preLaunchClock ? std::move(settings.preLaunchClock) : SystemUtc),
      m_pendingWindow(settings.pendingWindow),
      m_clock(std::move(settings.clock))
{
}

CDaemonModule::~CDaemonModule()
{
    // A host that unloads without Stop or Uninit leaves workers running and the subscriber
    // registered: end them before the members they use go away.
    ShutDown(kUnloadBudgetMs);
}

bool CDaemonModule::ShutDown(DWORD budgetMs)
{
    // At process exit the other threads may have been ended holding the module's locks,
    // and the libraries of the outside objects may have been detached already.
    if (Common::IsProcessEnding())
        return true;
    const Common::Deadline deadline(budgetMs);
    bool ended = m_windowCenterer.StopWithin(deadline.RemainingMs());
    ended = m_preLauncher.StopWithin(deadline.RemainingMs()) && ended;
    ended = m_quietPeriod.EndWithin(deadline.RemainingMs()) && ended;
    if (!m_subscriber.UninitializeWithin(deadline.RemainingMs()))
        return false;
    // The settings server's subscription after the endpoint notifications: a preset step
    // of one may have been writing to the server until now.
    if (!m_smartPresets.CloseWithin(deadline.RemainingMs()))
        return false;
    // The apartment last, once every outside object of the module is released.
    EndSubscription();
    return ended;
}

// After the subscriber's registration has ended.
void CDaemonModule::EndSubscription()
{
    if (m_subscriptionApartment != nullptr)
        CoDecrementMTAUsage(std::exchange(m_subscriptionApartment, nullptr));
}

int CDaemonModule::BuildProductRegistryPath(wchar_t (&buffer)[MAX_PATH])
{
    APOUtils::APOResolver::InitKnownAPOs();
    APOUtils::ApoDescriptor apo;
    const int rc = APOUtils::APOResolver::GetSystemAPO(apo);
    if (rc != 0)
        return rc;
    const std::wstring path = L"Software\\" + apo.vendor + L"\\" + apo.name + L"\\" + ProductId();
    const size_t length = std::min<size_t>(path.size(), MAX_PATH - 1);
    wmemcpy(buffer, path.c_str(), length);
    buffer[length] = L'\0';
    return 0;
}

void CDaemonModule::CheckSettingsKey()
{
    m_settingsKeyFound = false;
    wchar_t path[MAX_PATH];
    if (BuildProductRegistryPath(path) != 0) {
        Common::LogA(1, kCategory, "Product id key does not seem to be accessible");
        return;
    }
    wchar_t subKey[MAX_PATH];
    // A path that does not fit is cut; the key of the cut path is the one looked for.
    Common::FormatBounded(subKey, MAX_PATH, L"%s\\%s", path, L"QuellanSettings");
    Common::UniqueHkey key;
    bool notFound = false;
    const int rc = Win32Helper::RegistryHelper::TryOpenSubKey(HKEY_LOCAL_MACHINE, subKey, key.Put(), notFound);
    m_settingsKeyFound = !notFound;
    if (rc != 0)
        Common::LogA(1, kCategory, "Product id key does not seem to be accessible");
}

template <class Steps>
void CDaemonModule::RunHook(const char* breadcrumb, Steps steps)
{
    // Every hook answers 0: what fails inside is reported where it fails, and an exception
    // ends the hook's remaining steps and goes to the crash-report channel.
    try {
        m_crashReporter.SendBreadcrumb(breadcrumb);
        steps();
    } catch (...) {
        m_crashReporter.ReportCurrentException();
    }
}

int CDaemonModule::Initialize()
{
    m_crashReporter.InitCrashReportClient();
    RunHook("Rerezud::CDaemonModule::Initialize()", [this] {
        CheckSettingsKey();
        if (!m_endpointLists)
            m_endpointLists = std::make_unique<CEndpointLists>(m_settingsKeyFound);
        m_productId = ProductId();
        const VendorDetection::VendorCode vendorCode = m_vendorResolver.Resolve();
        m_smartPresets.Initialize(vendorCode, m_productId);
        // The subscription lives in the host thread's apartment, or in the multithreaded
        // one kept alive for it when that thread has none.
        if (m_subscriptionApartment == nullptr && FAILED(CoIncrementMTAUsage(&m_subscriptionApartment)))
            m_subscriptionApartment = nullptr;
        if (m_subscriber.Initialize(this) != 0)
            EndSubscription();
        IdentifyAudioDevices();
        m_infCount = CountInfFiles();
    });
    return 0;
}

int CDaemonModule::Start()
{
    RunHook("Rerezud::CDaemonModule::Start()", [this] {
        m_windowCenterer.Start();
        m_preLauncher.Start();
        m_crashReporter.RaiseTestExceptionIfRequested();
    });
    return 0;
}

int CDaemonModule::Stop()
{
    RunHook("Rerezud::CDaemonModule::Stop()", [this] {
        m_windowCenterer.Stop();
        m_preLauncher.Stop();
    });
    return 0;
}

int CDaemonModule::Uninitialize()
{
    RunHook("Rerezud::CDaemonModule::Uninitialize()", [this] {
        // Unregister before the lists go: an event handled in between would use them.
        m_subscriber.Uninitialize();
        EndSubscription();
        m_endpointLists.reset();
        m_smartPresets.Uninitialize();
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_knownEndpoints.clear();
        }
        m_infCount = 0;
        m_quietPeriod.End();
    });
    return 0;
}

std::set<std::wstring> CDaemonModule::KnownEndpoints() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_knownEndpoints;
}

std::set<std::wstring> CDaemonModule::PendingEndpoints() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingEndpoints;
}

std::map<std::wstring, int64_t> CDaemonModule::AddedTimes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_addedTimes;
}

std::wstring CDaemonModule::DefaultRenderEndpoint() const
{
    std::lock_guard<std::mutex> lock(m_presetMutex);
    return m_defaultRenderEndpoint;
}

int64_t CDaemonModule::Now() const
{
    if (m_clock)
        return m_clock();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts from 1601; the added times count from 1970.
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
    return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
           kTicksFrom1601To1970;
}

} // namespace Rerezud
