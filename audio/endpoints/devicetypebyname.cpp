#include "audio/endpoints/endpointclass.h"

// Built by the library's static initialisation, before any of its code runs.
const std::map<std::wstring, DeviceType> DeviceTypeByName = {
    {L"headphone", kDeviceTypeHeadphone},
    {L"speaker", kDeviceTypeSpeaker},
    {L"microphone", kDeviceTypeMicrophone},
};
