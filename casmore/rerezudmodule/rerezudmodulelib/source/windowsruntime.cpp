#include "casmore/rerezudmodule/rerezudmodulelib/source/windowsruntime.h"

namespace Rerezud {

namespace {

using RoInitializeFn = HRESULT(WINAPI*)(int);
using RoUninitializeFn = void(WINAPI*)();

struct RuntimeFunctions {
    RoInitializeFn initialize = nullptr;
    RoUninitializeFn uninitialize = nullptr;
};

// combase.dll stays loaded for the process's life once found (it is a system library
// that COM keeps loaded anyway); only the system folder is searched.
const RuntimeFunctions& GetRuntimeFunctions()
{
    static const RuntimeFunctions functions = [] {
        RuntimeFunctions f;
        if (HMODULE combase = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            f.initialize = reinterpret_cast<RoInitializeFn>(
                reinterpret_cast<void*>(GetProcAddress(combase, "RoInitialize")));
            f.uninitialize = reinterpret_cast<RoUninitializeFn>(
                reinterpret_cast<void*>(GetProcAddress(combase, "RoUninitialize")));
            if (f.initialize == nullptr || f.uninitialize == nullptr)
                f = RuntimeFunctions{};
        }
        return f;
    }();
    return functions;
}

constexpr int kRoInitSingleThreaded = 0;
constexpr int kRoInitMultithreaded = 1;

} // namespace

RoInitGuard::RoInitGuard(bool multithreaded) : m_result(E_NOTIMPL)
{
    const RuntimeFunctions& f = GetRuntimeFunctions();
    if (f.initialize != nullptr)
        m_result = f.initialize(multithreaded ? kRoInitMultithreaded : kRoInitSingleThreaded);
}

RoInitGuard::~RoInitGuard()
{
    if (SUCCEEDED(m_result))
        GetRuntimeFunctions().uninitialize();
}

} // namespace Rerezud
