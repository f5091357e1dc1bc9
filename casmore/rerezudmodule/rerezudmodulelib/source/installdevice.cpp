#include "audio/endpoints/cominitguard.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/deviceprofiles.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/idlist.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/zdsexpertcontrol.h"
#include "common/comptr.h"
#include "common/errorcodes.h"
#include "common/format.h"
#include "common/report.h"
#include "productinfo/productinfo.h"
#include "productinfo/productinfokeys.h"

#include <cwchar>
#include <iterator>
#include <mutex>

namespace Rerezud {

namespace {

constexpr const char* kFunction = "Rerezud::CDaemonModule::InstallDevice";

// The makers whose machines come with the profiled device ("Elmarsk", "ElmarskGeneric").
bool HasProfiledDevices(VendorDetection::VendorCode vendorCode)
{
    return vendorCode == 7 || vendorCode == 8;
}

// Every call writes the same profile files: one call must not rewrite a file while
// another's import reads it. Held while the expert control works; nothing under it takes
// a lock of this module but the reporter's, which is always taken last.
std::mutex g_profileMutex;

// The expert control takes a path of at most this many characters, terminator included.
constexpr size_t kImportPathLength = 260;

} // namespace

bool CDaemonModule::InstallDevice(VendorDetection::VendorCode vendorCode, std::wstring hardwareId)
{
    if (!HasProfiledDevices(vendorCode))
        return false;
    std::vector<std::wstring> tokens;
    SplitIdList(kProfileTriggerList, tokens);
    const int32_t match = FindFirstContainedId(hardwareId, tokens);
    if (match < 0)
        return false;

    const std::wstring productId =
        Torvane::GetProductInfoEntry(Torvane::kProductIdKey, Torvane::kDefaultProductId).value;

    const std::lock_guard<std::mutex> profiles(g_profileMutex);
    // Declared first so that COM ends after the control has been released.
    ComInitGuard com(CoInitialize(nullptr));
    Common::ComPtr<IZdsExpertControl> control;
    if (FAILED(CoCreateInstance(CLSID_ZdsExpertControl, nullptr, CLSCTX_INPROC_SERVER, IID_IZdsExpertControl,
                                control.PutVoid()))) {
        Common::ReportError("Rerezud::CDaemonModule::CreateExpertControl", Common::SystemError,
                            L"CoCreateInstance error for ZDS expert control");
        return false;
    }
    if (FAILED(control->SetProduct(productId.c_str())))
        return false;

    const std::vector<int32_t> resourceIds = GetProfileResourceIds(tokens[match]);
    for (size_t n = 0; n < resourceIds.size(); ++n) {
        wchar_t fileName[16];
        Common::FormatBounded(fileName, std::size(fileName), L"%i.qsx", static_cast<int>(n + 1));
        const std::filesystem::path path = ExtractProfileResource(resourceIds[n], fileName);
        if (path.empty())
            return false;  // reported where it was refused
        // A cut path would name another file: such a profile is not imported.
        if (path.native().size() >= kImportPathLength) {
            Common::ReportError(kFunction, Common::OutOfBounds, L"profile path %s is too long to import",
                                path.c_str());
            return false;
        }
        wchar_t importPath[kImportPathLength];
        std::wmemcpy(importPath, path.c_str(), path.native().size() + 1);
        if (FAILED(control->ImportDeviceFromFile(importPath))) {
            Common::ReportError(kFunction, Common::SystemError, L"ImportDeviceFromFile error");
            return false;
        }
    }
    return true;
}

} // namespace Rerezud
