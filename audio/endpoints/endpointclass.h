#pragma once

#include <windows.h>

#include <mmdeviceapi.h>

#include <cstdint>
#include <map>
#include <string>

struct IPolicyConfig;

// What kind of device an endpoint is: 0 to 10 are the Windows endpoint form factors,
// 11 to 14 the module's own classes. 10 also stands for an endpoint that could not be
// classified.
using EndpointClass = uint32_t;

namespace EndpointClasses {
inline constexpr EndpointClass RemoteNetworkDevice = 0;
inline constexpr EndpointClass Speakers = 1;
inline constexpr EndpointClass LineLevel = 2;
inline constexpr EndpointClass Headphones = 3;
inline constexpr EndpointClass Microphone = 4;
inline constexpr EndpointClass Headset = 5;
inline constexpr EndpointClass Handset = 6;
inline constexpr EndpointClass UnknownDigitalPassthrough = 7;
inline constexpr EndpointClass SPDIF = 8;
inline constexpr EndpointClass DigitalAudioDisplayDevice = 9;
inline constexpr EndpointClass UnknownFormFactor = 10;
inline constexpr EndpointClass SpeakerVariant = 11;     // speaker flag 6, or device type 2
inline constexpr EndpointClass MicrophoneVariant = 12;  // microphone flag 17, or device type 7
inline constexpr EndpointClass HeadphoneVariant = 13;   // headphone flag with flag 49, or device type 9
inline constexpr EndpointClass DeviceType10 = 14;       // device type 10
} // namespace EndpointClasses

// The product's device-type value in an endpoint's effects store (DeviceTypePropertyKey).
using DeviceType = uint32_t;
inline constexpr DeviceType kDeviceTypeHeadphone = 0;
inline constexpr DeviceType kDeviceTypeSpeaker = 1;
inline constexpr DeviceType kDeviceTypeMicrophone = 5;

// Property ids in FxFlagPropertySet that classification reads.
inline constexpr DWORD kFxFlagHeadphone = 1;
inline constexpr DWORD kFxFlagHeadphoneAlt = 4;
inline constexpr DWORD kFxFlagSpeakerVariant = 6;
inline constexpr DWORD kFxFlagMicrophoneVariant = 17;
inline constexpr DWORD kFxFlagHeadphoneVariant = 49;

// The type texts of the endpoint lists: "headphone" 0, "speaker" 1, "microphone" 5,
// matched exactly. Built when the library loads; never changed.
extern const std::map<std::wstring, DeviceType> DeviceTypeByName;

// Classification reports nothing and never fails outward: whatever cannot be read turns
// into a class. Every call reads the properties again. COM must be initialised on the
// calling thread, except for ClassifyEndpointById, which initialises it itself. Any thread.

// Opens the endpoint by id and classifies it; 10 when there is no such endpoint.
EndpointClass ClassifyEndpointById(const wchar_t* endpointId);
// The device type when it gives a class, else the form factor, refined for speaker and
// microphone endpoints by the product's flags. An unreadable form factor counts as a
// speaker endpoint; a form factor of 11 or more is answered as 10.
EndpointClass ClassifyEndpoint(IMMDevice* device);
// The same, reading the effects store through the caller's policy object (through a new
// one for each read when it is null).
EndpointClass ClassifyEndpoint(IMMDevice* device, IPolicyConfig* policy);
// The class that the device type gives, 10 when it gives none.
EndpointClass ClassifyByFxDeviceType(IMMDevice* device);
// 1, 3, 11 or 13.
EndpointClass ClassifySpeakers(IMMDevice* device);
// 4 or 12.
EndpointClass ClassifyMicrophone(IMMDevice* device);

// Whether classification reads this key, so that a change of it may change the class.
bool IsClassificationPropertyKey(const PROPERTYKEY& key);
