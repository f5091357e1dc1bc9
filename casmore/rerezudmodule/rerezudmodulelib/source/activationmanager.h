#pragma once

#include <windows.h>

#include <unknwn.h>

namespace Rerezud {

// The platform's activation manager for packaged apps, as this module calls it. The
// toolchain's declaration is not used: tests implement this one in their doubles.
constexpr CLSID CLSID_ApplicationActivationManager = {
    0x45BA127D, 0x10A8, 0x46EA, {0x8A, 0xB7, 0x56, 0xEA, 0x90, 0x78, 0x94, 0x3C}};
constexpr IID IID_IApplicationActivationManager = {
    0x2E941141, 0x7F97, 0x4756, {0xBA, 0x1D, 0x9D, 0xEC, 0xDE, 0x89, 0x4A, 0x3D}};

// Activation options (a bit set).
constexpr DWORD kActivateNone = 0;
constexpr DWORD kActivatePreLaunch = 0x2000000;

// Slots after IUnknown in this order. The item arrays of the file and protocol
// activations are shell item arrays, which this module never passes.
struct IApplicationActivationManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ActivateApplication(LPCWSTR appUserModelId, LPCWSTR arguments,
                                                          DWORD options, DWORD* processId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ActivateForFile(LPCWSTR appUserModelId, IUnknown* items, LPCWSTR verb,
                                                      DWORD* processId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ActivateForProtocol(LPCWSTR appUserModelId, IUnknown* items,
                                                          DWORD* processId) = 0;
};

} // namespace Rerezud
