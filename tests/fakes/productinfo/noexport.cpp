// A ProductInfo.dll that loads but does not export GetTorvaneProductInfo.
#include <windows.h>

extern "C" __declspec(dllexport) int FakeProductInfoWithoutTheExport()
{
    return 0;
}
