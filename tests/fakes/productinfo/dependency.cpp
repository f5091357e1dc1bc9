// productinfodep.dll: the one import of the ProductInfo.dll double that needs a
// dependency. Tests place it beside the double, or only where it must not be looked for.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT FakeProductInfoDependency()
{
    return S_OK;
}
