#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointapos.h"

#include "audio/apoutils/aporesolver.h"
#include "productinfo/productinfo.h"
#include "productinfo/productinfokeys.h"

#include <mmdeviceapi.h>

#include <utility>

namespace Rerezud {

int GetEndpointApoSet(int flow, bool identityFlag, EndpointApoSet& set)
{
    using namespace APOUtils;
    APOResolver::InitKnownAPOs();
    ApoDescriptor apo;
    if (int rc = APOResolver::GetSystemAPO(apo); rc != 0)
        return rc;

    EndpointApoSet result;
    if (identityFlag)
        result.marker = Torvane::GetProductInfoEntry(Torvane::kProductIdKey, Torvane::kDefaultProductId).value;
    if (flow == eCapture) {
        result.stream = apo.classIds[kCaptureStreamEffect];
        result.mode = apo.classIds[kCaptureModeEffect];
        result.endpoint = apo.classIds[kCaptureEndpointEffect];
    } else {
        result.stream = apo.classIds[kRenderStreamEffect];
        result.mode = apo.classIds[kRenderModeEffect];
        result.endpoint = apo.classIds[kRenderEndpointEffect];
        result.offloadStream = apo.classIds[kRenderOffloadStreamEffect];
        result.offloadMode = apo.classIds[kRenderOffloadModeEffect];
    }
    set = std::move(result);
    return 0;
}

bool IsApoSetInstalled(ApoInjection::CApoInjector& injector, const wchar_t* endpointId, const EndpointApoSet& set)
{
    return injector.IsInstalled(endpointId, set.marker.c_str(), set.stream, set.mode, set.endpoint, set.offloadStream,
                                set.offloadMode);
}

int InstallApoSet(ApoInjection::CApoInjector& injector, const wchar_t* endpointId, const EndpointApoSet& set)
{
    return injector.Install(endpointId, set.marker.c_str(), set.stream, set.mode, set.endpoint, set.offloadStream,
                            set.offloadMode);
}

} // namespace Rerezud
