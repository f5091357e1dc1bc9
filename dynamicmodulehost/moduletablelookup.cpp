#include "common/errorcodes.h"
#include "common/report.h"
#include "daemon/imodule.h"
#include "dynamicmodulehost/modulehost.h"

#include <cwchar>

namespace DynamicModuleHost {

namespace {

const wchar_t* ModuleName(const ModuleTableEntry& row)
{
    return row.wrapper->GetModule()->GetName();
}

wchar_t FoldAsciiUpper(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// The runtime's comparison in the default locale: only A to Z match their lower case.
bool EqualIgnoringAsciiCase(const wchar_t* a, const wchar_t* b)
{
    for (;; ++a, ++b) {
        if (FoldAsciiUpper(*a) != FoldAsciiUpper(*b))
            return false;
        if (*a == L'\0')
            return true;
    }
}

const wchar_t* Printable(const wchar_t* name)
{
    return name != nullptr ? name : L"(null)";
}

} // namespace

IDynamicModule* CreateModuleFromTable(const ModuleTableEntry* table, const wchar_t* name)
{
    const bool anyModule = name == nullptr || EqualIgnoringAsciiCase(name, L"*");
    for (const ModuleTableEntry* row = table; row->wrapper != nullptr; ++row) {
        if (anyModule || EqualIgnoringAsciiCase(ModuleName(*row), name))
            return row->wrapper;
    }
    Common::ReportError("DynamicModuleHost::CreateModule", Common::NotFound, L"Could not found daemon module %s",
                        Printable(name));
    return nullptr;
}

int GetModuleNamesFromTable(const ModuleTableEntry* table, ModuleNameSlot* names, uint64_t count)
{
    if (names == nullptr && count != 0)
        return Common::ReportError("DynamicModuleHost::GetModuleNames", Common::InvalidParameter,
                                   L"No module names container");
    uint64_t index = 0;
    for (const ModuleTableEntry* row = table; row->wrapper != nullptr; ++row, ++index) {
        if (index + 1 > count)
            return Common::ReportError(
                "DynamicModuleHost::GetModuleNames", Common::OutOfBounds,
                L"Module names container has not enough memory to add all available modules names");
        const wchar_t* name = ModuleName(*row);
        const size_t length = wcsnlen(name, kModuleNameSlotLength);
        if (length >= kModuleNameSlotLength)
            return Common::ReportError("DynamicModuleHost::GetModuleNames", Common::OutOfBounds,
                                       L"Size of a module name exceeded");
        wmemcpy(names[index], name, length + 1);
    }
    return Common::NoError;
}

int GetCLSIDFromTable(const ModuleTableEntry* table, GUID* classId, const wchar_t* name)
{
    if (classId == nullptr || name == nullptr)
        return Common::ReportError("DynamicModuleHost::GetCLSIDFromModuleName", Common::InvalidParameter,
                                   L"Null class id or module name");
    for (const ModuleTableEntry* row = table; row->wrapper != nullptr; ++row) {
        if (wcscmp(ModuleName(*row), name) == 0) {
            *classId = row->classId;
            return Common::NoError;
        }
    }
    return Common::ReportError("DynamicModuleHost::GetCLSIDFromModuleName", Common::NotFound,
                               L"Could not found module with name %s", name);
}

} // namespace DynamicModuleHost
