#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointclass.h"
#include "audio/endpoints/endpointproperties.h"
#include "audio/endpoints/policyconfig.h"
#include "audio/endpoints/productkeys.h"
#include "common/comptr.h"
#include "common/propvariant.h"
#include "common/uniqueresource.h"

namespace {

// One value of the effects store through a policy object of its own; false when it is not
// a VT_UI4 or cannot be read.
bool ReadFxNumber(IMMDevice* device, const PROPERTYKEY& key, UINT32* number)
{
    Common::UniqueCoTaskMemString id;
    if (FAILED(device->GetId(id.Put())) || !id)
        return false;
    Common::ComPtr<IPolicyConfig> policy;
    if (FAILED(CoCreateInstance(kPolicyConfigClassId, nullptr, CLSCTX_ALL, kPolicyConfigInterfaceId,
                                policy.PutVoid())))
        return false;
    Common::UniquePropVariant value;
    if (FAILED(policy->GetPropertyValue(id.Get(), TRUE, key, value.Put())) || value.Type() != VT_UI4)
        return false;
    *number = value.Get().ulVal;
    return true;
}

bool IsFlagSet(IMMDevice* device, DWORD pid)
{
    UINT32 value = 0;
    return ReadFxNumber(device, {FxFlagPropertySet, pid}, &value) && value == 1;
}

} // namespace

EndpointClass ClassifyByFxDeviceType(IMMDevice* device)
{
    // Device type 8 maps to 10, as if no device type were set.
    static const std::map<DeviceType, EndpointClass> table = {
        {0, 3}, {1, 1}, {9, 13}, {10, 14}, {2, 11}, {7, 12}, {5, 4}, {6, 2}, {4, 2}, {3, 8}, {8, 10},
    };
    UINT32 type = 0;
    if (device == nullptr || !ReadFxNumber(device, DeviceTypePropertyKey, &type))
        return EndpointClasses::UnknownFormFactor;
    auto it = table.find(type);
    return it != table.end() ? it->second : EndpointClasses::UnknownFormFactor;
}

EndpointClass ClassifySpeakers(IMMDevice* device)
{
    if (device == nullptr)
        return EndpointClasses::Speakers;
    bool alt = IsFlagSet(device, kFxFlagHeadphoneAlt);
    bool headphone = IsFlagSet(device, kFxFlagHeadphone);
    if (alt || headphone)
        return IsFlagSet(device, kFxFlagHeadphoneVariant) ? EndpointClasses::HeadphoneVariant
                                                           : EndpointClasses::Headphones;
    return IsFlagSet(device, kFxFlagSpeakerVariant) ? EndpointClasses::SpeakerVariant : EndpointClasses::Speakers;
}

EndpointClass ClassifyMicrophone(IMMDevice* device)
{
    if (device == nullptr)
        return EndpointClasses::Microphone;
    return IsFlagSet(device, kFxFlagMicrophoneVariant) ? EndpointClasses::MicrophoneVariant
                                                        : EndpointClasses::Microphone;
}

EndpointClass ClassifyEndpoint(IMMDevice* device)
{
    EndpointClass byType = ClassifyByFxDeviceType(device);
    if (byType != EndpointClasses::UnknownFormFactor)
        return byType;
    UINT32 formFactor = 0;
    if (device == nullptr || GetEndpointFormFactor(device, &formFactor) != S_OK)
        return ClassifySpeakers(device);
    switch (formFactor) {
    case EndpointClasses::Speakers:
        return ClassifySpeakers(device);
    case EndpointClasses::Microphone:
        return ClassifyMicrophone(device);
    default:
        // A driver's value beyond the Windows form factors would pass for one of the
        // module's own classes.
        return formFactor < EndpointClasses::SpeakerVariant ? formFactor : EndpointClasses::UnknownFormFactor;
    }
}

EndpointClass ClassifyEndpointById(const wchar_t* endpointId)
{
    ComInitGuard com(CoInitialize(nullptr));
    if (endpointId == nullptr)
        return EndpointClasses::UnknownFormFactor;
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                enumerator.PutVoid())))
        return EndpointClasses::UnknownFormFactor;
    Common::ComPtr<IMMDevice> device;
    if (FAILED(enumerator->GetDevice(endpointId, device.Put())))
        return EndpointClasses::UnknownFormFactor;
    return ClassifyEndpoint(device.Get());
}
