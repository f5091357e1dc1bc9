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
        if (GetEndpointListType(id.Get(), flow, type, m_identityFlag))
            m_store->AddLine(shortId + L":" + type, EndpointListFile(flow));
    }
}

bool GetEndpointListType(const std::wstring& endpointId, int flow, std::wstring& type, bool identityFlag)
{
    EndpointApoSet apos;
    if (GetEndpointApoSet(flow, identityFlag, apos) != 0)
        return false;
    ApoInjection::CApoInjector injector;
    if (!IsApoSetInstalled(injector, endpointId.c_str(), apos))
        return false;
    if (flow == eCapture) {
        type = L"microphone";
        return true;
    }
    switch (ClassifyEndpointById(endpointId.c_str())) {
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

} // namespace Rerezud
