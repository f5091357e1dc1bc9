/*
 * Puts endpoints with made-up hardware ids on the fake audio stack and installs APO sets on them
 * through the module's own functions, so tests start from what the module itself would write.
 */
#include "tests/casmore/rerezudmodule/rerezudmodulelib/apoendpoints.h"

#include "audio/apoinjection/apoinjector.h"
#include "audio/endpoints/endpointkeys.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointapos.h"

namespace RzTest {

std::wstring ShortId(const std::wstring& device)
{
    return L"FUNC_01&VEN_1234&DEV_" + device + L"&SUBSYS_1";
}

// Device 0001 gives {1}.HDAUDIO\FUNC_01&VEN_1234&DEV_0001&SUBSYS_1&REV_1001\4&2A5B&0&0001.
std::wstring HardwareId(const std::wstring& device)
{
    return L"{1}.HDAUDIO\\" + ShortId(device) + L"&REV_1001\\4&2A5B&0&0001";
}

FakeAudio::Endpoint ApoEndpoints::Add(const std::wstring& id, EDataFlow flow, const std::wstring& device,
                                      ULONG formFactor, DWORD state)
{
    std::wstring hardwareId = HardwareId(device);
    return audio.AddEndpoint(id, flow, state).DeviceString(hardwareId.c_str()).FormFactor(formFactor);
}

void ApoEndpoints::InstallApos(const std::wstring& id, int flow, const wchar_t* marker)
{
    Rerezud::EndpointApoSet set;
    ASSERT_EQ(0, Rerezud::GetEndpointApoSet(flow, false, set));
    // Replaces the set's marker before installing, so a test chooses which identity the endpoint
    // carries.
    set.marker = marker;
    ApoInjection::CApoInjector injector([](unsigned) {});
    ASSERT_EQ(0, Rerezud::InstallApoSet(injector, id.c_str(), set));
    // Forgets the changes made by this setup, so a test sees only later ones.
    audio.ClearChanges();
}

} // namespace RzTest
