#include "tests/casmore/rerezudmodule/shippedlibrary.h"

#include "dynamicmodulehost/idynamicmodule.h"

namespace RzTest {

namespace {

constexpr wchar_t kLibraryName[] = L"RerezudDaemonModule.dll";

using CreateModuleFn = DynamicModuleHost::IDynamicModule* (*)(const wchar_t* name);

} // namespace

ShippedLibrary::ShippedLibrary(const std::wstring& folder)
    : m_library(LoadLibraryW((folder + kLibraryName).c_str()))
{
    if (!m_library)
        return;
    auto createModule = reinterpret_cast<CreateModuleFn>(
        reinterpret_cast<void*>(GetProcAddress(m_library.Get(), "CreateModule")));
    DynamicModuleHost::IDynamicModule* wrapper = createModule != nullptr ? createModule(L"Rerezud") : nullptr;
    if (wrapper != nullptr)
        m_module = wrapper->GetModule();
}

void ShippedLibrary::Unload()
{
    m_module = nullptr;
    m_library.Reset();
}

bool ShippedLibrary::Loaded()
{
    return GetModuleHandleW(kLibraryName) != nullptr;
}

} // namespace RzTest
