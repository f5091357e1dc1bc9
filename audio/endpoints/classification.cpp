#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointclass.h"
#include "audio/endpoints/endpointproperties.h"
#include "audio/endpoints/policyconfig.h"
#include "audio/endpoints/productkeys.h"
#include "common/comptr.h"
#include "common/propvariant.h"
#include "common/uniqueresource.h"

namespace {

// One value of the effects store, through the given policy object or, without one, a new
// one; false when it is not a VT_UI4 or cannot be read.
bool ReadFxNumber(IMMDevice* device, IPolicyConfig* policy, const PROPERTYKEY& key, UINT32* number)
{
    Common::UniqueCoTaskMemString id;
    if (FAILED(device->GetId(id.Put())) || !id)
        return false;
    Common::ComPtr<IPolicyConfig> own;
    if (policy == nullptr) {
        if (FAILED(CoCreateInstance(kPolicyConfigClassId, nullptr, CLSCTX_ALL, kPolicyConfigInterfaceId,
                                    own.PutVoid())))
            return false;
        policy = own.Get();
    }
    Common::UniquePropVariant value;
    if (FAILED(policy->GetPropertyValue(id.Get(), TRUE, key, value.Put())) || value.Type() != VT_UI4)
        return false;
    *number = value.Get().ulVal;
    return true;
}

bool IsFlagSet(IMMDevice* device, IPolicyConfig* policy, DWORD pid)
{
    UINT32 value = 0;
    return ReadFxNumber(device, policy, {FxFlagPropertySet, pid}, &value) && value == 1;
}

EndpointClass ByFxDeviceType(IMMDevice* device, IPolicyConfig* policy)
{
    // Device type 8 maps to 10, as if no device type were set.
    static const std::map<DeviceType, EndpointClass> table = {
        {0, 3}, {1, 1}, {9, 13}, {10, 14}, {2, 11}, {7, 12}, {5, 4}, {6, 2}, {4, 2}, {3, 8}, {8, 10},
    };
    UINT32 type = 0;
    if (device == nullptr || !ReadFxNumber(device, policy, DeviceTypePropertyKey, &type))
        return EndpointClasses::UnknownFormFactor;
    auto it = table.find(type);
    return it != table.end() ? it->second : EndpointClasses::UnknownFormFactor;
}

EndpointClass SpeakersClass(IMMDevice* device, IPolicyConfig* policy)
{
    if (device == nullptr)
        return EndpointClasses::Speakers;
    bool alt = IsFlagSet(device, policy, kFxFlagHeadphoneAlt);
    bool headphone = IsFlagSet(device, policy, kFxFlagHeadphone);
    if (alt || headphone)
        return IsFlagSet(device, policy, kFxFlagHeadphoneVariant) ? EndpointClasses::HeadphoneVariant
                                                                   : EndpointClasses::Headphones;
    return IsFlagSet(device, policy, kFxFlagSpeakerVariant) ? EndpointClasses::SpeakerVariant
                                                             : EndpointClasses::Speakers;
}

EndpointClass MicrophoneClass(IMMDevice* device, IPolicyConfig* policy)
{
    if (device == nullptr)
        return EndpointClasses::Microphone;
    return IsFlagSet(device, policy, kFxFlagMicrophoneVariant) ? EndpointClasses::MicrophoneVariant
                                                                : EndpointClasses::Microphone;
}

} // namespace

EndpointClass ClassifyByFxDeviceType(IMMDevice* device)
{
    return ByFxDeviceType(device, nullptr);
}

EndpointClass ClassifySpeakers(IMMDevice* device)
{
    return SpeakersClass(device, nullptr);
}

EndpointClass ClassifyMicrophone(IMMDevice* device)
{
    return MicrophoneClass(device, nullptr);
}

EndpointClass ClassifyEndpoint(IMMDevice* device)
{
    return ClassifyEndpoint(device, nullptr);
}

EndpointClass ClassifyEndpoint(IMMDevice* device, IPolicyConfig* policy)
{
    EndpointClass byType = ByFxDeviceType(device, policy);
    if (byType != EndpointClasses::UnknownFormFactor)
        return byType;
    UINT32 formFactor = 0;
    if (device == nullptr || GetEndpointFormFactor(device, &formFactor) != S_OK)
        return SpeakersClass(device, policy);
    switch (formFactor) {
    case EndpointClasses::Speakers:
        return SpeakersClass(device, policy);
    case EndpointClasses::Microphone:
        return MicrophoneClass(device, policy);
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
