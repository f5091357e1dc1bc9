#pragma once

#include "audio/endpoints/endpointclass.h"
#include "audio/vendordetection/resolver.h"
#include "audio/vendordetection/vendorfeatures.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/appprelauncher.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/appwindowcenterer.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/crashreporter.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/quietperiod.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/smartpresetcontroller.h"
#include "common/comptr.h"
#include "daemon/alisteningmodule.h"
#include "daemon/mmdeviceevent.h"
#include "daemon/mmdeviceeventsubscriber.h"

#include <windows.h>

#include <mmdeviceapi.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Rerezud {

class CEndpointLists;

// The class id under which the host finds the module; the host's configuration names it,
// so it stays fixed. {5C7E29A4-93D1-4B6F-8E02-A61F3B7D4C58}
inline constexpr GUID kDaemonModuleClassId = {0x5c7e29a4, 0x93d1, 0x4b6f, {0x8e, 0x02, 0xa6, 0x1f, 0x3b, 0x7d, 0x4c, 0x58}};

// The decision leaves an endpoint alone while it holds any value under this key (written
// by the product's other programs, only read here). {8F3A61C2-5B7E-4D19-A0C4-2E96D75B13F8},0
inline constexpr PROPERTYKEY kDecisionSkipPropertyKey = {
    {0x8f3a61c2, 0x5b7e, 0x4d19, {0xa0, 0xc4, 0x2e, 0x96, 0xd7, 0x5b, 0x13, 0xf8}}, 0};

// Two USB devices that the default-device decision leaves alone (matched in any case).
inline constexpr const wchar_t* kDecisionExcludedUsbIds[] = {L"VID_2E7A&PID_0301", L"VID_2E7A&PID_0302"};

// What tests change in the module; production uses the defaults.
struct DaemonModuleSettings {
    // Ticks of 100 ns since 1 January 1970, UTC.
    using Clock = std::function<int64_t()>;

    DWORD quietPeriodMs = 3000;
    int64_t pendingWindow = 300'000'000;  // 30 s in ticks; an age equal to it still counts
    Clock clock;                          // null: the system clock
    int preLaunchDelayMs = CAppPreLauncher::kDefaultDelayMs;
    CAppPreLauncher::UtcClock preLaunchClock;  // null: the system clock
};

// The library's one module, "Rerezud": looks after the PC's audio endpoints. The host
// drives it through Daemon::IModule; the framework calls the four hooks on effective
// lifecycle steps, on the host's thread, one at a time. Between Initialize's registration
// and Uninitialize's unregistration, endpoint events arrive on the platform's notification
// threads (OnMMDeviceEvent, possibly several at once).
//
// Locks: the module mutex guards the pending set and the added-time map, and is held by a
// default-device decision from its pending lookup to its end (so decisions never overlap);
// the preset mutex guards the default render endpoint id and is held from recording (or
// comparing) the id until its preset has been applied, so the preset applied last is
// always the recorded endpoint's; the state mutex guards the known set and is held for
// single reads and writes only; the quiet mutex serialises starting a quiet period. Lock
// orders: module mutex, then the endpoint-list store's, then the common global lock;
// preset mutex, then the Smart controller's, then the settings client's. The preset mutex
// may be held across settings-server calls because the server's event handlers take no
// module lock; it and the module mutex are never held together. The state and quiet
// mutexes are never held while anything else is called.
class CDaemonModule final : public Daemon::AListeningModule, public IMMDeviceEventSink {
public:
    using Clock = DaemonModuleSettings::Clock;
    using Settings = DaemonModuleSettings;

    // The one module object of the library, built on the first call (thread-safe). No exit
    // routine of the runtime destroys it: EndInstance does, from the library's detach
    // entry.
    static CDaemonModule& GetInstance();
    // For the library's detach entry, which runs before the runtime destroys the library's
    // statics: ends what still runs in the module (ShutDown within the unload budget) and
    // destroys it, so that nothing of the module runs on a destroyed static. When something
    // still runs once the budget is spent, the module is kept for it and the library is
    // pinned in memory. At process exit the module is left as it is. Does nothing when
    // GetInstance never ran; GetInstance must not be called afterwards.
    static void EndInstance();

    // Tests make their own objects; the library uses GetInstance only.
    explicit CDaemonModule(Settings settings = {});
    // Expects Stop and Uninit to have run; ends what still runs as ShutDown does. Calls no
    // hook.
    ~CDaemonModule();
    CDaemonModule(const CDaemonModule&) = delete;
    CDaemonModule& operator=(const CDaemonModule&) = delete;

    Daemon::IModule& Module() { return *this; }

    // Ends what a host that skipped Stop or Uninit left running: the workers, a running
    // quiet period, the endpoint subscription and the settings server's subscription (the
    // server's objects released, as Uninit does), each waited for with what is left of one
    // budget of budgetMs. True when nothing of the module runs any more and the server
    // holds nothing of it; false when something was still running when the budget ran out
    // (it goes on using the object, and what it may use is kept). At process exit it does
    // nothing and answers true: the platform has ended the other threads wherever they
    // were, and reclaims what they held and every outside object. Calls no hook; the
    // host's thread.
    bool ShutDown(DWORD budgetMs);

    // "Software\<APO vendor>\<APO name>\<product id>", cut to 259 characters. 0 with the
    // path in buffer; the APO resolver's error (reported there) when no APO of the product
    // is installed, buffer untouched.
    static int BuildProductRegistryPath(wchar_t (&buffer)[MAX_PATH]);

    // Takes stock of every endpoint at initialisation: known set, device profiles, the
    // capture pop-up suppression flag and, with the Smart controller enabled, the default
    // render endpoint and its preset. 0, or 2 (reported) when the endpoints cannot be
    // enumerated.
    int IdentifyAudioDevices();

    // The endpoint-event sink: dispatches one record to its handler. Lets no exception
    // out; any thread.
    void OnMMDeviceEvent(const MMDeviceEvent& event) override;

    // The endpoint's hardware id (the device-string property, key 39 or else key 2). 0 with
    // the id set; 2 after a report when the endpoint cannot be opened or has no such string,
    // leaving the id as it was. Initialises COM for itself; any thread.
    static int GetDeviceHWID(const wchar_t* endpointId, std::wstring& hardwareId);
    // The same for an endpoint that the caller holds open, read in the caller's apartment.
    static int GetDeviceHWID(IMMDevice* device, std::wstring& hardwareId);

    // The current state of the "Audiosrv" service (SERVICE_RUNNING is 4). Takes ownership of
    // the service-control-manager handle and closes it in every case. 0 with the state set;
    // 5 (reported) when the service cannot be opened, 12 (reported) when its status cannot
    // be queried.
    static int GetAudioServiceStatus(DWORD& state, SC_HANDLE serviceManager);

    // Imports the built-in device profiles of the endpoint's device into the settings
    // server through its expert control, when the machine's maker ships that device (vendor
    // codes 7 and 8) and the hardware id holds its USB id (upper case). True only when every
    // profile was imported; false without a report or COM call for any other device, and
    // false after a report when the control cannot be created, an import fails or a profile
    // file is refused. Throws std::filesystem::filesystem_error when the profile folder
    // cannot be made. Initialises COM for itself; any thread; calls for the device run one
    // at a time.
    static bool InstallDevice(VendorDetection::VendorCode vendorCode, std::wstring hardwareId);

    // Starts the companion app with a device pop-up for the endpoint: "/device_popup", then
    // "/render" (eRender) or "/capture" (any other flow), "/supported_device" when supported,
    // and the endpoint id, one blank between each. The app id is the product id followed by
    // "_r8kd41fz37hwp!App". 0 once the app was activated (S_OK); 2 (reported) when the
    // activation manager cannot be had or the activation answers anything else; 11
    // (reported, nothing started) for a product id that is no package name or an endpoint
    // id that cannot stand as one argument. Initialises COM for itself; any thread.
    static int LaunchProduct(EDataFlow flow, bool supported, const std::wstring& endpointId);

    // --- observers (tests, diagnostics); each a consistent snapshot --------------------
    std::set<std::wstring> KnownEndpoints() const;
    std::set<std::wstring> PendingEndpoints() const;
    std::map<std::wstring, int64_t> AddedTimes() const;
    std::wstring DefaultRenderEndpoint() const;
    int64_t InfCount() const { return m_infCount.load(); }
    bool InQuietPeriod() const { return m_quietPeriod.Active(); }
    bool CapturePopupSuppressed() const { return m_capturePopupSuppressed.load(); }
    bool SettingsKeyFound() const { return m_settingsKeyFound; }
    bool HasEndpointLists() const { return m_endpointLists != nullptr; }
    const CCrashReporter& CrashReporter() const { return m_crashReporter; }

protected:
    int Initialize() override;
    int Uninitialize() override;
    int Start() override;
    int Stop() override;

private:
    void OnDeviceStateChanged(DWORD newState, const wchar_t* endpointId);
    void OnDeviceAdded(const wchar_t* endpointId);
    void OnDeviceRemoved(const wchar_t* endpointId);
    void OnDefaultDeviceChanged(EDataFlow flow, const wchar_t* endpointId);
    void OnPropertyValueChanged(const wchar_t* endpointId, const PROPERTYKEY& key);
    // The decision proper, steps run under the module mutex.
    void DecideLocked(EDataFlow flow, const wchar_t* endpointId, const std::wstring& hardwareId,
                      VendorDetection::VendorCode vendorCode, bool supported);
    void MarkPending(const wchar_t* endpointId);
    // Opens the endpoint through a new enumerator; COM must be initialised.
    static HRESULT OpenEndpoint(const wchar_t* endpointId, Common::ComPtr<IMMDevice>& endpoint);
    template <class Steps>
    void RunHook(const char* breadcrumb, Steps steps);
    void CheckSettingsKey();
    void EndSubscription();
    int64_t Now() const;

    // In the order of construction.
    Daemon::CMMDeviceEventSubscriber m_subscriber;
    // Keeps the process's multithreaded apartment alive while the subscriber is registered:
    // its enumerator is used until the registration ends, possibly on a host thread without
    // an apartment of its own, or at unload. Null when not held.
    CO_MTA_USAGE_COOKIE m_subscriptionApartment = nullptr;
    mutable std::mutex m_stateMutex;
    std::set<std::wstring> m_knownEndpoints;  // m_stateMutex
    mutable std::mutex m_mutex;               // the module mutex
    std::set<std::wstring> m_pendingEndpoints;       // m_mutex
    std::map<std::wstring, int64_t> m_addedTimes;    // m_mutex
    std::atomic<int64_t> m_infCount{0};
    std::mutex m_quietMutex;  // the INF count's compare-and-store and starting a quiet period
    CQuietPeriod m_quietPeriod;
    VendorDetection::Resolver m_vendorResolver;
    CAppWindowCenterer m_windowCenterer;
    CAppPreLauncher m_preLauncher;
    CSmartPresetController m_smartPresets;
    mutable std::mutex m_presetMutex;
    std::wstring m_defaultRenderEndpoint;  // m_presetMutex
    std::atomic<bool> m_capturePopupSuppressed{false};
    CCrashReporter m_crashReporter;
    std::unique_ptr<CEndpointLists> m_endpointLists;
    bool m_settingsKeyFound = false;
    std::wstring m_productId;
    const int64_t m_pendingWindow;
    const Clock m_clock;
};

} // namespace Rerezud
