#pragma once

#include "audio/apoinjection/apoinjector.h"

#include <optional>
#include <string>

namespace Rerezud {

// The product's APOs for one endpoint, as the injector takes them: the class ids of the
// installed generation for the endpoint's flow and the marker identity of the module.
struct EndpointApoSet {
    // The product id when the product's settings key exists, else the empty text: an
    // installation is recognised by the identity it was made with.
    std::wstring marker;
    std::wstring stream;
    std::wstring mode;
    std::wstring endpoint;
    std::optional<std::wstring> offloadStream;  // render only
    std::optional<std::wstring> offloadMode;    // render only
};

// Fills set for flow (1 capture, any other value render) from the installed APO
// generation. 0, or the resolver's error (reported there) when no known generation is
// installed, leaving set as it was. Any thread.
int GetEndpointApoSet(int flow, bool identityFlag, EndpointApoSet& set);

// The injector's IsInstalled and Install with the set's arguments. COM must be
// initialised on the calling thread.
bool IsApoSetInstalled(ApoInjection::CApoInjector& injector, const wchar_t* endpointId, const EndpointApoSet& set);
int InstallApoSet(ApoInjection::CApoInjector& injector, const wchar_t* endpointId, const EndpointApoSet& set);

} // namespace Rerezud
