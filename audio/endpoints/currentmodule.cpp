#include "audio/endpoints/currentmodule.h"

#include "common/report.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

HMODULE GetCurrentModule()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&GetCurrentModule), &module)) {
        Common::ReportSystemError("GetCurrentModule", Common::GetLastSystemError(), "GetModuleHandleExW");
        return reinterpret_cast<HMODULE>(&__ImageBase);
    }
    return module;
}
