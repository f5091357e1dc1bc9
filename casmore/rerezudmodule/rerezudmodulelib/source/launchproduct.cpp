#include "audio/endpoints/cominitguard.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/activationmanager.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/productidcheck.h"
#include "common/comptr.h"
#include "common/errorcodes.h"
#include "common/report.h"
#include "productinfo/productinfo.h"
#include "productinfo/productinfokeys.h"

namespace Rerezud {

namespace {

constexpr const char* kFunction = "Rerezud::CDaemonModule::LaunchProduct";
// The name under which the product has always reported a failed launch.
constexpr const char* kOperation = "CasmoreRPC::CDaemonModule::LaunchProduct";
constexpr const wchar_t* kAppIdSuffix = L"_r8kd41fz37hwp!App";

// The characters of a Windows endpoint id ("{0.0.0.00000000}.{guid}") and of device
// paths. None of them can end the id's argument or start another one: no blank, quote,
// control character or "/".
bool IsEndpointIdCharacter(wchar_t c)
{
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
        return true;
    switch (c) {
    case L'{':
    case L'}':
    case L'.':
    case L'-':
    case L'_':
    case L'#':
    case L'&':
    case L'\\':
        return true;
    default:
        return false;
    }
}

bool IsSafeEndpointId(const std::wstring& endpointId)
{
    if (endpointId.empty())
        return false;
    for (wchar_t c : endpointId) {
        if (!IsEndpointIdCharacter(c))
            return false;
    }
    return true;
}

std::wstring BuildArguments(EDataFlow flow, bool supported, const std::wstring& endpointId)
{
    std::wstring arguments = L"/device_popup ";
    arguments += flow == eRender ? L"/render " : L"/capture ";
    if (supported)
        arguments += L"/supported_device ";
    arguments += endpointId;
    return arguments;
}

} // namespace

int CDaemonModule::LaunchProduct(EDataFlow flow, bool supported, const std::wstring& endpointId)
{
    const std::wstring productId =
        Torvane::GetProductInfoEntry(Torvane::kProductIdKey, Torvane::kDefaultProductId).value;
    // Both texts end up in what the app is started with: refuse what could name another
    // app or add arguments of its own.
    if (!IsSafeProductId(productId))
        return Common::ReportError(kFunction, Common::InvalidParameter,
                                   L"product id \"%s\" is no package name; app not launched", productId.c_str());
    if (!IsSafeEndpointId(endpointId))
        return Common::ReportError(kFunction, Common::InvalidParameter,
                                   L"endpoint id \"%s\" cannot be passed as one argument; app not launched",
                                   endpointId.c_str());
    const std::wstring appUserModelId = productId + kAppIdSuffix;
    const std::wstring arguments = BuildArguments(flow, supported, endpointId);

    // Declared first so that COM ends after the manager has been released.
    ComInitGuard com(CoInitialize(nullptr));
    Common::ComPtr<IApplicationActivationManager> manager;
    HRESULT hr = CoCreateInstance(CLSID_ApplicationActivationManager, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IApplicationActivationManager, manager.PutVoid());
    if (SUCCEEDED(hr)) {
        DWORD processId = 0;
        hr = manager->ActivateApplication(appUserModelId.c_str(), arguments.c_str(), kActivateNone, &processId);
    }
    // S_FALSE too: only S_OK says the app was activated.
    if (hr != S_OK)
        return Common::ReportError(kFunction, Common::SystemError, L"%S returned 0x%08X (%s)", kOperation,
                                   static_cast<unsigned>(hr), Common::HResultText(hr));
    return Common::NoError;
}

} // namespace Rerezud
