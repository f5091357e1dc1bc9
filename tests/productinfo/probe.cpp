// rzpiprobe.dll: the product-information lookup built into a library of its own, so that
// a test can copy it into a folder tree and have the lookup search from there. Every copy
// is a module of its own, with its own loader cache and interned texts; unloading a copy
// destroys them as unloading the shipped library would.
#include "productinfo/productinfo.h"

extern "C" __declspec(dllexport) void RzProbeGetProductInfoEntry(const GUID* key, const wchar_t* defaultValue,
                                                                 Torvane::ProductInfoResult* result)
{
    *result = Torvane::GetProductInfoEntry(*key, defaultValue);
}
