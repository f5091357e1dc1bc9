#pragma once

#include <windows.h>

#include <propidl.h>
#include <unknwn.h>

#include <string>
#include <vector>

// What Wine lacks for the module's endpoint work: the policy-configuration class. The host
// registers it in its process over Wine's own endpoint property stores. Wine keeps one
// store per endpoint; the effects store is kept apart in it under the same format ids with
// the property ids moved up by kEffectsPidOffset. Values pass through unchanged: Wine's
// store keeps strings and numbers but refuses flags, string lists and empty values with
// E_INVALIDARG, and so does the class. The registration is seen in the
// registering thread's apartment: the host's multithreaded one, where the module's
// initialisation runs.
namespace HostProbe {

inline constexpr DWORD kEffectsPidOffset = 0x10000;

// One write through the class, as asked for.
struct PolicyWrite {
    std::wstring endpointId;
    bool effects;
    PROPERTYKEY key;
    std::wstring value;  // the value as text (ValueText)
    HRESULT result;
};

// Registers the class in the calling thread's apartment (COM initialised there) until
// Unregister. S_OK, or what CoRegisterClassObject answered.
HRESULT RegisterPolicyConfig();
void UnregisterPolicyConfig();

// Every write so far, in order.
std::vector<PolicyWrite> PolicyWrites();

// Reads and writes one endpoint property as the class does (effects or device store).
HRESULT ReadEndpointValue(const wchar_t* endpointId, bool effects, const PROPERTYKEY& key, PROPVARIANT* value);
HRESULT WriteEndpointValue(const wchar_t* endpointId, bool effects, const PROPERTYKEY& key, const PROPVARIANT& value);

// "text" in quotes, a number, true/false, a list in brackets, "empty", or the type number.
std::wstring ValueText(const PROPVARIANT& value);
// "{fmtid},pid".
std::wstring KeyText(const PROPERTYKEY& key);

} // namespace HostProbe
