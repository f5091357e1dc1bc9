#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointclass.h"
#include "audio/endpoints/endpointproperties.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointlists.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointrules.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointtype.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/hardwareid.h"
#include "common/comptr.h"
#include "common/propvariant.h"

#include <algorithm>
#include <cwctype>

namespace Rerezud {

namespace {

constexpr wchar_t kNullRecord[] = L":null";

std::wstring Upper(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

// The endpoints the decision leaves alone besides the common exclusions: the product's own
// virtual endpoints, its mirroring endpoint, two further USB devices and endpoints that
// carry the decision-skip property.
bool LeftAlone(const std::wstring& hardwareId, const wchar_t* endpointId)
{
    if (IsExcludedEndpoint(hardwareId, endpointId))
        return true;
    const std::wstring upper = Upper(hardwareId);
    if (upper.find(L"QUELLAN_BTLINK") != std::wstring::npos || upper.find(L"QUELLAN_XVAD") != std::wstring::npos)
        return true;
    if (IsMirroringEndpoint(endpointId))
        return true;
    Common::UniquePropVariant skip;
    if (GetDevicePropertyById(endpointId, kDecisionSkipPropertyKey, skip.Put()) == S_OK)
        return true;
    for (const wchar_t* usbId : kDecisionExcludedUsbIds) {
        if (upper.find(usbId) != std::wstring::npos)
            return true;
    }
    return false;
}

bool IsApoType(const std::wstring& type)
{
    return type == L"headphone" || type == L"speaker" || type == L"microphone";
}

} // namespace

void CDaemonModule::OnDefaultDeviceChanged(EDataFlow flow, const wchar_t* endpointId)
{
    if (endpointId == nullptr)
        return;
    std::wstring hardwareId;
    if (GetDeviceHWID(endpointId, hardwareId) != 0)
        return;
    const VendorDetection::VendorCode vendorCode = m_vendorResolver.Resolve();
    const bool supported = InstallDevice(vendorCode, hardwareId);
    if (flow == eRender && m_smartPresets.IsEnabled()) {
        // Recorded and applied as one step, so that of two changes at once the endpoint
        // recorded last is also the one whose preset was applied last.
        std::lock_guard<std::mutex> lock(m_presetMutex);
        m_defaultRenderEndpoint = endpointId;
        m_smartPresets.ApplyPreset(ClassifyEndpointById(endpointId));
    }
    ComInitGuard com(CoInitialize(nullptr));
    std::lock_guard<std::mutex> lock(m_mutex);
    DecideLocked(flow, endpointId, hardwareId, vendorCode, supported);
}

void CDaemonModule::DecideLocked(EDataFlow flow, const wchar_t* endpointId, const std::wstring& hardwareId,
                                 VendorDetection::VendorCode vendorCode, bool supported)
{
    // The endpoint's one chance: its pending state ends here, whatever follows.
    if (m_pendingEndpoints.erase(endpointId) == 0)
        return;
    auto added = m_addedTimes.find(endpointId);
    if (added == m_addedTimes.end())
        return;
    const int64_t addedAt = added->second;
    m_addedTimes.erase(added);
    if (Now() - addedAt > m_pendingWindow)
        return;
    if (!m_endpointLists)
        return;

    const std::wstring shortId = ShortenHardwareId(hardwareId);
    if (flow == eCapture) {
        UINT32 formFactor = EndpointClasses::UnknownFormFactor;
        Common::ComPtr<IMMDevice> endpoint;
        if (SUCCEEDED(OpenEndpoint(endpointId, endpoint)))
            GetEndpointFormFactor(endpoint.Get(), &formFactor);
        // Headsets and capture sides of listed render devices are recorded, never offered.
        if (formFactor == EndpointClasses::Headset || formFactor == EndpointClasses::Handset ||
            m_endpointLists->IsListed(shortId, eRender)) {
            m_endpointLists->UpdateLine(shortId + kNullRecord, eCapture);
            return;
        }
        if (!VendorDetection::GetVendorFeatures(vendorCode).Has(VendorDetection::kFeat_CaptureEndpoints) ||
            m_capturePopupSuppressed)
            return;
    }
    if (LeftAlone(hardwareId, endpointId))
        return;
    if (m_endpointLists->IsListed(shortId, flow)) {
        const std::wstring type = m_endpointLists->GetListedType(shortId, flow);
        if (IsApoType(type))
            ApplyEndpointType(endpointId, flow, type, m_settingsKeyFound);
        return;
    }
    m_endpointLists->UpdateLine(shortId + kNullRecord, flow);
    LaunchProduct(flow, supported, endpointId);
}

} // namespace Rerezud
