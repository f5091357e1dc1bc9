#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointlists.h"

#include "audio/apoinjection/apoinjector.h"
#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointclass.h"
#include "audio/endpoints/endpointproperties.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointapos.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/hardwareid.h"
#include "common/comptr.h"
#include "common/uniqueresource.h"

#include <windows.h>

#include <mmdeviceapi.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Rerezud {

namespace {

constexpr wchar_t kCaptureFile[] = L"capture.txt";
constexpr wchar_t kRenderFile[] = L"render.txt";

struct FreeText {
    void operator()(wchar_t* text) const { free(text); }
};

// The short hardware id of the endpoint; empty when it has no device string.
std::wstring ShortIdOf(IMMDevice* device)
{
    wchar_t* text = nullptr;
    if (FAILED(GetDeviceStringProperty(device, &text)))
        return {};
    std::unique_ptr<wchar_t, FreeText> owned(text);
    if (!owned || *owned == L'\0')
        return {};
    return ShortenHardwareId(owned.get());
}

const wchar_t* EndpointListFile(int flow)
{
    return flow == eCapture ? kCaptureFile : kRenderFile;
}

// The list types of one flow's endpoints, decided with what is read once for them all:
// the installed APO generation's class ids and the marker identity, and one policy object
// for every installed check and classification. A failed read (reported) answers false and
// is tried again at the next endpoint, which reports it again, as a read per endpoint did.
// COM must be initialised on the calling thread, which alone uses the object.
class ListTypes {
public:
    ListTypes(int flow, bool identityFlag) : m_flow(flow), m_identityFlag(identityFlag) {}

    // GetEndpointListType for one endpoint; the endpoint is classified through device when
    // given, else opened by its id.
    bool TypeOf(const wchar_t* endpointId, IMMDevice* device, std::wstring& type)
    {
        if (!m_check) {
            EndpointApoSet apos;
            if (GetEndpointApoSet(m_flow, m_identityFlag, apos) != 0)
                return false;
            m_check.emplace(apos.marker.c_str(), std::move(apos.stream), std::move(apos.mode),
                            std::move(apos.endpoint), std::move(apos.offloadStream), std::move(apos.offloadMode));
        }
        if (!m_check->IsInstalled(endpointId))
            return false;
        if (m_flow == eCapture) {
            type = L"microphone";
            return true;
        }
        switch (device != nullptr ? ClassifyEndpoint(device, m_check->Policy()) : ClassifyEndpointById(endpointId)) {
        case EndpointClasses::Speakers:
            type = L"speaker";
            return true;
        case EndpointClasses::Headphones:
            type = L"headphone";
            return true;
        default:
            return false;
        }
    }

private:
    int m_flow;
    bool m_identityFlag;
    std::optional<ApoInjection::CInstalledCheck> m_check;
};

} // namespace

CEndpointLists::CEndpointLists(bool identityFlag) : m_identityFlag(identityFlag)
{
    auto store = std::make_unique<CTextFileStore>();
    GetDataFolder(store->Folder());
    m_store = std::move(store);
    if (!m_store->FileExists(kCaptureFile) || !m_store->FileExists(kRenderFile)) {
        EnumerateRender();
        EnumerateCapture();
    }
}

bool CEndpointLists::IsListed(const std::wstring& shortId, int flow)
{
    return m_store->Contains(shortId, EndpointListFile(flow));
}

std::wstring CEndpointLists::GetListedType(const std::wstring& shortId, int flow)
{
    return m_store->GetValue(EndpointListFile(flow), shortId);
}

void CEndpointLists::UpdateLine(const std::wstring& line, int flow)
{
    m_store->UpdateLine(line, EndpointListFile(flow));
}

void CEndpointLists::EnumerateRender()
{
    Enumerate(eRender);
}

void CEndpointLists::EnumerateCapture()
{
    Enumerate(eCapture);
}

void CEndpointLists::Enumerate(int flow)
{
    ComInitGuard com(CoInitialize(nullptr));
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                enumerator.PutVoid())))
        return;
    Common::ComPtr<IMMDeviceCollection> endpoints;
    if (FAILED(enumerator->EnumAudioEndpoints(static_cast<EDataFlow>(flow), DEVICE_STATEMASK_ALL, endpoints.Put())))
        return;
    UINT count = 0;
    if (FAILED(endpoints->GetCount(&count)))
        count = 0;
    ListTypes types(flow, m_identityFlag);
    std::vector<std::wstring> lines;
    for (UINT i = 0; i < count; ++i) {
        Common::ComPtr<IMMDevice> device;
        if (FAILED(endpoints->Item(i, device.Put())) || !device)
            continue;
        // An endpoint whose store or device string cannot be read is passed over; the
        // others of the flow are still listed.
        std::wstring shortId = ShortIdOf(device.Get());
        if (shortId.empty())
            continue;
        Common::UniqueCoTaskMemString id;
        if (FAILED(device->GetId(id.Put())) || !id)
            continue;
        std::wstring type;
        if (types.TypeOf(id.Get(), device.Get(), type))
            lines.push_back(shortId + L":" + type);
    }
    // One write for the flow; a short id already listed, also earlier in the batch, is
    // not written again.
    m_store->AddLines(lines, EndpointListFile(flow));
}

bool GetEndpointListType(const std::wstring& endpointId, int flow, std::wstring& type, bool identityFlag)
{
    return ListTypes(flow, identityFlag).TypeOf(endpointId.c_str(), nullptr, type);
}

} // namespace Rerezud
