#pragma once

#include "audio/endpoints/endpointclass.h"
#include "audio/vendordetection/vendorfeatures.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/izdssettings.h"

#include <guiddef.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Rerezud {

// What the controller keeps in the settings server's current entry.
struct SmartPreset {
    uint32_t mode;  // per-entry setting 2
    float level;    // per-entry setting 1

    friend bool operator==(const SmartPreset&, const SmartPreset&) = default;
};

inline constexpr SmartPreset kSpeakerPreset{0, -10.0f};
inline constexpr SmartPreset kHeadphonePreset{1, -1.5f};

// The settings server's "Smart" entry.
extern const std::wstring SmartEntryName;
extern const GUID SmartEntryGuid;

// The preset of the default render endpoint's kind, process-wide: the speaker preset
// until ApplyPreset picks one. Replaced and read as a whole; any thread.
SmartPreset CurrentSmartPreset();

// Prepares the product's settings server on PCs whose maker's vendor features ask for
// it: the "Smart" entry (feature 1), the impulse-response upload (feature 3), and the
// speaker or headphone preset kept in the server's current entry (feature 2, "enabled").
// No operation returns or reports an error: the settings client reports its own failures.
//
// The module owns one controller:
//   - Initialize, once per module initialisation, on the host's thread, with the resolved
//     vendor code and the product id (the client name). Afterwards the controller either
//     holds an open client subscribed to the server's events (enabled) or none.
//   - IsEnabled and ApplyPreset from then on, on the host's thread (device identification)
//     and on audio notification threads, whenever the default render endpoint or its
//     classification may have changed.
//   - Uninitialize at module uninitialisation, after endpoint notifications have stopped:
//     closes the client (no handler runs once it returns, and the server holds nothing of
//     the client), removes the controller's two handlers by their tokens and destroys the
//     client. The enabled, headphone and applied flags stay as they were, so a later
//     Initialize applies only a change of kind. CloseWithin does the same within a bound,
//     for a module ended without Uninitialize (the library is unloading).
// Initialize, ApplyPreset and Uninitialize are serialised by the controller's own lock;
// the event handlers take no lock, since the server may deliver on a thread that waits
// for a client call in progress. The calling threads must have a COM apartment, and the
// one that runs Initialize must keep it while the client is held.
class CSmartPresetController {
public:
    CSmartPresetController() = default;
    // A client still held (neither Uninitialize nor CloseWithin ended it) is closed first,
    // as Uninitialize does.
    ~CSmartPresetController();
    CSmartPresetController(const CSmartPresetController&) = delete;
    CSmartPresetController& operator=(const CSmartPresetController&) = delete;

    void Initialize(VendorDetection::VendorCode vendorCode, std::wstring productId);
    void Uninitialize();
    // As Uninitialize, for a module ended without it once endpoint notifications have
    // stopped: waits at most timeoutMs for the handlers running on the server's threads.
    // False when one still runs then: no other handler call starts, and the client is
    // kept, still subscribed, for the one running.
    bool CloseWithin(DWORD timeoutMs);

    // Whether the vendor has feature 2, as the last Initialize found it.
    bool IsEnabled() const { return m_enabled; }
    // Writes the preset for the endpoint class of the default render endpoint (3, 5 and
    // 13 are headphones, every other class a speaker) into the server's current entry:
    // on the first call, and afterwards only when the kind changes. Nothing unless enabled
    // with a client.
    void ApplyPreset(EndpointClass endpointClass);

    // The handlers of the client's Changed and SettingChanged events, on the server's
    // threads: they write the current preset back, into the current entry for Changed and
    // into the given entry for a change of setting 1 or 2.
    void OnSettingsChanged();
    void OnSettingChanged(const GUID& entryGuid, int32_t index);

private:
    void EnsureSmartEntry();
    void UploadImpulseResponses();
    void Subscribe();
    bool CloseSettings(DWORD timeoutMs = INFINITE);
    void WritePresetToCurrentEntry();

    std::atomic<bool> m_enabled{false};
    std::mutex m_mutex;
    bool m_headphone = false;  // guarded by m_mutex
    bool m_applied = false;    // guarded by m_mutex
    // Set and reset under m_mutex; the handlers read it only between Subscribe and Close.
    std::unique_ptr<IZdsSettings> m_settings;
    EventToken m_changedToken = 0;         // 0: not subscribed
    EventToken m_settingChangedToken = 0;
};

} // namespace Rerezud
