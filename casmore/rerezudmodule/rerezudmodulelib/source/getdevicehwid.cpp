#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointproperties.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "common/comptr.h"
#include "common/report.h"

#include <cstdlib>
#include <memory>

namespace Rerezud {

namespace {

struct FreeText {
    void operator()(wchar_t* text) const { free(text); }
};

// The hardware id as GetDeviceStringProperty copies it; null when there is none.
std::unique_ptr<wchar_t, FreeText> ReadHardwareId(IMMDevice* device)
{
    wchar_t* text = nullptr;
    if (device == nullptr || FAILED(GetDeviceStringProperty(device, &text)))
        return nullptr;
    return std::unique_ptr<wchar_t, FreeText>(text);
}

std::unique_ptr<wchar_t, FreeText> ReadHardwareId(const wchar_t* endpointId)
{
    if (endpointId == nullptr)
        return nullptr;
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                enumerator.PutVoid())))
        return nullptr;
    Common::ComPtr<IMMDevice> device;
    if (FAILED(enumerator->GetDevice(endpointId, device.Put())))
        return nullptr;
    return ReadHardwareId(device.Get());
}

int Answer(std::unique_ptr<wchar_t, FreeText> text, std::wstring& hardwareId)
{
    if (!text)
        return Common::ReportError("Rerezud::CDaemonModule::GetDeviceHWID", Common::SystemError, nullptr);
    hardwareId = text.get();
    return Common::NoError;
}

} // namespace

int CDaemonModule::GetDeviceHWID(const wchar_t* endpointId, std::wstring& hardwareId)
{
    ComInitGuard com(CoInitialize(nullptr));
    return Answer(ReadHardwareId(endpointId), hardwareId);
}

int CDaemonModule::GetDeviceHWID(IMMDevice* device, std::wstring& hardwareId)
{
    return Answer(ReadHardwareId(device), hardwareId);
}

} // namespace Rerezud
