#include "dynamicmodulehost/modulehost.h"

#include "common/errorcodes.h"
#include "common/report.h"

#include <exception>
#include <new>

namespace DynamicModuleHost {

namespace {

// Call inside a handler only. Building the table constructs the modules; whatever that
// raises must not reach the host.
int ReportTableFailure(const char* function)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return Common::ReportError(function, Common::OutOfMemory, nullptr);
    } catch (const std::exception& e) {
        return Common::ReportError(function, Common::StlException, L"%S", e.what());
    } catch (...) {
        return Common::ReportError(function, Common::GenericError, L"Unknown exception while building the module table");
    }
}

} // namespace

IDynamicModule* CreateModule(const wchar_t* name)
{
    try {
        return CreateModuleFromTable(GetModuleTable(), name);
    } catch (...) {
        ReportTableFailure("DynamicModuleHost::CreateModule");
        return nullptr;
    }
}

void ReleaseModule()
{
}

int GetModuleNames(ModuleNameSlot* names, uint64_t count)
{
    try {
        return GetModuleNamesFromTable(GetModuleTable(), names, count);
    } catch (...) {
        return ReportTableFailure("DynamicModuleHost::GetModuleNames");
    }
}

int GetCLSIDFromModuleName(GUID* classId, const wchar_t* name)
{
    try {
        return GetCLSIDFromTable(GetModuleTable(), classId, name);
    } catch (...) {
        return ReportTableFailure("DynamicModuleHost::GetCLSIDFromModuleName");
    }
}

} // namespace DynamicModuleHost
