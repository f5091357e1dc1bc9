#pragma once

#include <wtypes.h>

// Endpoint property keys the APO injector reads and writes.
namespace ApoInjection {

// Windows' effect class-id keys (effects store, strings).
inline constexpr GUID kFxClsidSet = {0xD04E05A6, 0x594B, 0x4FB6, {0xA8, 0x0D, 0x01, 0xAF, 0x5E, 0xED, 0x7D, 0x1D}};
inline constexpr PROPERTYKEY PKEY_FX_UserInterfaceClsid = {kFxClsidSet, 3};
inline constexpr PROPERTYKEY PKEY_FX_StreamEffectClsid = {kFxClsidSet, 5};
inline constexpr PROPERTYKEY PKEY_FX_ModeEffectClsid = {kFxClsidSet, 6};
inline constexpr PROPERTYKEY PKEY_FX_EndpointEffectClsid = {kFxClsidSet, 7};
inline constexpr PROPERTYKEY PKEY_FX_Offload_StreamEffectClsid = {kFxClsidSet, 11};
inline constexpr PROPERTYKEY PKEY_FX_Offload_ModeEffectClsid = {kFxClsidSet, 12};

// Windows' processing-mode lists of the effects (effects store, string vectors).
inline constexpr GUID kProcessingModesSet = {
    0xD3993A3F, 0x99C2, 0x4402, {0xB5, 0xEC, 0xA9, 0x2A, 0x03, 0x67, 0x66, 0x4B}};
inline constexpr PROPERTYKEY PKEY_SFX_ProcessingModes_Supported_For_Streaming = {kProcessingModesSet, 5};
inline constexpr PROPERTYKEY PKEY_MFX_ProcessingModes_Supported_For_Streaming = {kProcessingModesSet, 6};
inline constexpr PROPERTYKEY PKEY_EFX_ProcessingModes_Supported_For_Streaming = {kProcessingModesSet, 7};
inline constexpr PROPERTYKEY PKEY_SFX_Offload_ProcessingModes_Supported_For_Streaming = {kProcessingModesSet, 11};
inline constexpr PROPERTYKEY PKEY_MFX_Offload_ProcessingModes_Supported_For_Streaming = {kProcessingModesSet, 12};

// PKEY_AudioEndpoint_Disable_SysFx, the system-effects switch (effects store, number; 0
// turns effects on). Own name: the platform header declares the original without a definition.
inline constexpr PROPERTYKEY kAudioEndpointDisableSysFx = {
    {0x1DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}}, 5};

// AUDIO_SIGNALPROCESSINGMODE_DEFAULT, the one mode the injector lists for its effects.
inline constexpr wchar_t kDefaultProcessingMode[] = L"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}";

// The product's own sets. The backup set is read by the product's other programs, so its
// layout (which pid holds which previous value) is fixed.
inline constexpr GUID ApoBackupPropertySet = {
    0x8721FF98, 0xAE1E, 0x41FC, {0x85, 0x9E, 0x17, 0xF2, 0x37, 0x0C, 0x6D, 0x76}};
// Device store, string: the identity text of the installation.
inline constexpr PROPERTYKEY ApoInstallMarkerKey = {
    {0x337A2B74, 0xDE9C, 0x457A, {0xB2, 0xBF, 0x9E, 0x14, 0x5B, 0xB8, 0x61, 0xF4}}, 11};
// Device store, flag: the previous values are in the backup set.
inline constexpr PROPERTYKEY ApoBackedUpFlagKey = {
    {0xBC7E1E5C, 0x6E29, 0x4470, {0xA4, 0x87, 0x85, 0xF8, 0x6A, 0x94, 0x98, 0xE7}}, 0};

constexpr PROPERTYKEY BackupKey(DWORD pid) { return {ApoBackupPropertySet, pid}; }

} // namespace ApoInjection
