#pragma once

#include <windows.h>

#include <wtypes.h>

#include <string>

namespace Rerezud {

// Device store, VT_UI4 1: the module has set the endpoint up with the product's APOs. Read
// by the product's other programs, not by this module; the format id stays fixed.
// {C1123592-6D9C-48FE-8CB0-1060898BA68E}
inline constexpr PROPERTYKEY EndpointConfiguredKey = {
    {0xC1123592, 0x6D9C, 0x48FE, {0x8C, 0xB0, 0x10, 0x60, 0x89, 0x8B, 0xA6, 0x8E}}, 0};

// Puts the installed generation of the product's APOs on an endpoint whose list type is
// known (the default-device decision passes "headphone", "speaker" or "microphone") and
// then marks it configured and, for a render endpoint, records the type's DeviceType in
// its effects store. flow: 1 capture, any other value render. The marker is
// the product id when the product's settings key exists (settingsKeyFlag), else the
// empty text.
// Returns false when there was nothing to do (null id, no known APO generation installed,
// or the APOs already on the endpoint with that marker: nothing is written); true when the
// installation ran. A failed installation (reported by the injector) still gets the type
// and the flag.
// Initialises COM for itself; any thread. The caller serialises calls per endpoint.
bool ApplyEndpointType(const wchar_t* endpointId, int flow, const std::wstring& type, bool settingsKeyFlag);

// Writes the DeviceType of type (DeviceTypeByName: exact, case-sensitive) into the
// endpoint's effects store and the configured flag into its device store. A type that is
// not a known name writes nothing; an endpoint that cannot be opened is left alone.
// Failed writes are reported. Initialises COM for itself; any thread.
void SetEndpointTypeProperties(const wchar_t* endpointId, const std::wstring& type);

} // namespace Rerezud
