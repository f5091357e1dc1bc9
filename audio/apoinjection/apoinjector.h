#pragma once

#include "audio/endpoints/policyconfig.h"
#include "common/comptr.h"

#include <wtypes.h>

#include <optional>
#include <string>

namespace ApoInjection {

// Puts the product's APOs on one audio endpoint, tells whether they are on it and takes
// them off again, through the policy-configuration interface. Before its first change to
// an endpoint it copies the endpoint's effect properties into the product's backup set on
// the endpoint; all state lives in the endpoint's properties.
//
// COM must be initialised on the calling thread. One caller at a time per endpoint.
// Errors are reported where they are found and returned as error codes.
class CApoInjector {
public:
    // How long the endpoint stays hidden after the last write, so the audio engine sees
    // one change and rebuilds the endpoint's effect chain once.
    static constexpr unsigned kSettleMilliseconds = 100;
    // How often a refused show is tried, each time after the settle wait.
    static constexpr unsigned kShowTries = 3;
    using WaitFunction = void (*)(unsigned milliseconds);

    CApoInjector();
    // Tests pass a wait of their own in place of sleeping.
    explicit CApoInjector(WaitFunction wait);
    virtual ~CApoInjector() = default;

    // Backs up the endpoint's effect properties once, writes every accepted class id (a
    // braced GUID text, neither half zero) with the default processing mode, empties the
    // enhancements-page class id, switches system effects on and records the marker (null
    // records the empty text). The endpoint is hidden from its first change until
    // kSettleMilliseconds after the last effect write, and shown again on every way out (a
    // refused show is tried kShowTries times in all); the marker is written after that,
    // only when every call before it went through. Returns 0; 6 for a null id or a failed
    // read (nothing changed); 13 when IsInstalled (this object's, which a derived class may
    // replace) already answers true (nothing changed); 16 when no policy-configuration
    // object can be made (nothing changed); 7 when a write or a visibility change failed
    // for good, each refusal reported once. A failure while writing the backup and its
    // flag stops before any effect key changes; once the backup stands, every other value
    // is tried. When any of them, or the show, failed, the endpoint's marker is removed, so
    // a partial or hidden installation is not taken for installed and the next Install
    // finishes it. A failed read in the installed check answers "not installed" there and
    // Install goes on.
    virtual int Install(const wchar_t* endpointId, const wchar_t* marker, const std::wstring& streamClsid,
                        const std::wstring& modeClsid, const std::wstring& endpointClsid,
                        const std::optional<std::wstring>& offloadStreamClsid,
                        const std::optional<std::wstring>& offloadModeClsid);

    // Writes the backup set back onto the endpoint, every row tried, shows the endpoint
    // again, then clears the backed-up flag and sets the marker backup to "none", only when
    // every row went back and the endpoint is shown (a refused "none" sets the flag again).
    // Returns 0; 6 for a null id or a failed read, 12 when the endpoint holds no backup,
    // 16 when no policy-configuration object can be made (all three change nothing); 7
    // when a write or a visibility change failed for good, each refusal reported once (the
    // flag then stays set, so the next Restore finishes the job). The endpoint is hidden
    // for the writes and shown again, after the settle wait, on every way out.
    virtual int Restore(const wchar_t* endpointId);

    // True when every expected class id that is not all zero is stored (compared ignoring
    // case) and the marker matches: equal ignoring case, or for a null marker, absent or
    // empty. A class-id text that does not read as a GUID (reported as an invalid
    // parameter), a failed read (reported) or a null id answers false.
    virtual bool IsInstalled(const wchar_t* endpointId, const wchar_t* marker, const std::wstring& streamClsid,
                             const std::wstring& modeClsid, const std::wstring& endpointClsid,
                             const std::optional<std::wstring>& offloadStreamClsid,
                             const std::optional<std::wstring>& offloadModeClsid);

private:
    WaitFunction m_wait;
};

// CApoInjector::IsInstalled with one set of arguments for many endpoints, through one
// policy-configuration object, made at the first check that needs it and kept (a failure
// to make it is reported at each check that finds none, as IsInstalled reports it).
// Answers and reports as IsInstalled does. COM must be initialised on the calling thread;
// the object is used on that thread only.
class CInstalledCheck {
public:
    // A null marker stands for the empty or absent marker, as for IsInstalled.
    CInstalledCheck(const wchar_t* marker, std::wstring streamClsid, std::wstring modeClsid,
                    std::wstring endpointClsid, std::optional<std::wstring> offloadStreamClsid,
                    std::optional<std::wstring> offloadModeClsid);
    CInstalledCheck(const CInstalledCheck&) = delete;
    CInstalledCheck& operator=(const CInstalledCheck&) = delete;

    bool IsInstalled(const wchar_t* endpointId);
    // The policy object once a check has made it, else null; owned by the check.
    IPolicyConfig* Policy() const { return m_policy.Get(); }

private:
    std::optional<std::wstring> m_marker;
    std::wstring m_stream;
    std::wstring m_mode;
    std::wstring m_endpoint;
    std::optional<std::wstring> m_offloadStream;
    std::optional<std::wstring> m_offloadMode;
    Common::ComPtr<IPolicyConfig> m_policy;
};

} // namespace ApoInjection
