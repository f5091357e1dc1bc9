#pragma once

#include "tests/casmore/rerezudmodule/rerezudmodulelib/aporegistration.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"
#include "tests/support/logcapture.h"

#include <optional>
#include <string>

namespace RzTest {

// The product id that the ProductInfo.dll double beside these tests answers.
inline constexpr wchar_t kProductId[] = L"Rz.EndpointTest";

// A device path whose short hardware id is "FUNC_01&VEN_1234&DEV_<device>&SUBSYS_1".
std::wstring HardwareId(const std::wstring& device);
std::wstring ShortId(const std::wstring& device);

// Fake audio with the newer APO generation registered, and the reporter's lines.
class ApoEndpoints : public FakeAudio::Test {
protected:
    ApoEndpoints() : ApoEndpoints({1}) {}
    explicit ApoEndpoints(std::initializer_list<int> generations) : apos(generations) {}

    // An endpoint of the flow with a device string and a form factor.
    FakeAudio::Endpoint Add(const std::wstring& id, EDataFlow flow, const std::wstring& device, ULONG formFactor,
                            DWORD state = DEVICE_STATE_ACTIVE);
    // Puts the installed generation's APOs for the flow on the endpoint with the marker,
    // without the injector's settle wait, and forgets the writes.
    void InstallApos(const std::wstring& id, int flow, const wchar_t* marker = kProductId);

    ApoRegistration apos;
    LogCapture log;
};

} // namespace RzTest
