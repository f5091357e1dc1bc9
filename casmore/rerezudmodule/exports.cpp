// The library's exports, by their undecorated names; each passes its arguments on.
#include "dynamicmodulehost/modulehost.h"

extern "C" {

__declspec(dllexport) DynamicModuleHost::IDynamicModule* CreateModule(const wchar_t* name)
{
    return DynamicModuleHost::CreateModule(name);
}

__declspec(dllexport) void ReleaseModule()
{
    DynamicModuleHost::ReleaseModule();
}

__declspec(dllexport) int GetModuleNames(DynamicModuleHost::ModuleNameSlot* names, uint64_t count)
{
    return DynamicModuleHost::GetModuleNames(names, count);
}

__declspec(dllexport) int GetCLSIDFromModuleName(GUID* classId, const wchar_t* name)
{
    return DynamicModuleHost::GetCLSIDFromModuleName(classId, name);
}

} // extern "C"
