#pragma once

// The settings server's expert control, as this module calls it: a COM class of the
// product created in-process, which imports device profiles. Only the operations used are
// declared, in their slot order after IUnknown's.

#include <unknwn.h>

namespace Rerezud {

// {BF47368F-593C-4C59-A404-950C351C4505}
inline constexpr CLSID CLSID_ZdsExpertControl = {
    0xbf47368f, 0x593c, 0x4c59, {0xa4, 0x04, 0x95, 0x0c, 0x35, 0x1c, 0x45, 0x05}};
// {7393F583-EA28-4903-AE84-6754E0564A48}
inline constexpr IID IID_IZdsExpertControl = {
    0x7393f583, 0xea28, 0x4903, {0xae, 0x84, 0x67, 0x54, 0xe0, 0x56, 0x4a, 0x48}};

struct IZdsExpertControl : public IUnknown {
    // Imports the profile in the file at the full path; a success means it was imported.
    virtual HRESULT STDMETHODCALLTYPE ImportDeviceFromFile(const wchar_t* path) = 0;
    // Names the product whose settings the imports go to; called before any import.
    virtual HRESULT STDMETHODCALLTYPE SetProduct(const wchar_t* productId) = 0;
};

} // namespace Rerezud
