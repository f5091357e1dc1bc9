#pragma once

#include <windows.h>

#include <propidl.h>
#include <unknwn.h>

// The platform's policy-configuration class and interface. Windows ships no header for
// them; this declaration holds what this library calls: after IUnknown, GetPropertyValue,
// SetPropertyValue and SetEndpointVisibility are the interface's 9th, 10th and 12th
// operations. The other slots keep the layout and are never called.
inline constexpr CLSID kPolicyConfigClassId = {
    0x870AF99C, 0x171D, 0x4F9E, {0xAF, 0x0D, 0xE6, 0x3D, 0xF4, 0x0C, 0x2B, 0xC9}};
inline constexpr IID kPolicyConfigInterfaceId = {
    0xF8679F50, 0x850A, 0x41CF, {0x9C, 0x72, 0x43, 0x0F, 0x29, 0x02, 0x90, 0xC8}};

struct IPolicyConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    // fxStore TRUE: the endpoint's effects (FX) store; FALSE: its device store, the one
    // IMMDevice::OpenPropertyStore shows. The value read belongs to the caller.
    virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR endpointId, BOOL fxStore, const PROPERTYKEY& key,
                                                       PROPVARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR endpointId, BOOL fxStore, const PROPERTYKEY& key,
                                                       const PROPVARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR endpointId, BOOL visible) = 0;
};

__CRT_UUID_DECL(IPolicyConfig, 0xF8679F50, 0x850A, 0x41CF, 0x9C, 0x72, 0x43, 0x0F, 0x29, 0x02, 0x90, 0xC8)
