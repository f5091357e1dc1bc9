#include "casmore/rerezudmodule/rerezudmodulelib/source/libraryfolder.h"

#include "audio/endpoints/currentmodule.h"
#include "common/report.h"

#include <windows.h>

namespace Rerezud {
namespace {

constexpr const char* kFunctionName = "Rerezud::OwnLibraryFolder";
constexpr DWORD kPathCapacity = MAX_PATH;

std::wstring ReadOwnLibraryFolder()
{
    wchar_t path[kPathCapacity];
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetModuleFileNameW(GetCurrentModule(), path, kPathCapacity);
    if (length == 0) {
        Common::ReportSystemError(kFunctionName, Common::GetLastSystemError(), "GetModuleFileNameW");
        return {};
    }
    // A full buffer means the path was cut.
    if (length >= kPathCapacity || GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        Common::ReportError(kFunctionName, Common::OutOfBounds, L"Library path longer than %u characters",
                            static_cast<unsigned>(kPathCapacity - 1));
        return {};
    }
    std::wstring folder = LibraryFolderOf(std::wstring_view(path, length));
    if (folder.empty())
        Common::ReportError(kFunctionName, Common::OutOfBounds, L"No library folder of at most %u characters in %s",
                            static_cast<unsigned>(kMaxLibraryFolderLength), path);
    return folder;
}

} // namespace

std::wstring LibraryFolderOf(std::wstring_view modulePath)
{
    const size_t separator = modulePath.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos || separator + 1 > kMaxLibraryFolderLength)
        return {};
    return std::wstring(modulePath.substr(0, separator + 1));
}

const std::wstring& OwnLibraryFolder()
{
    static const std::wstring folder = ReadOwnLibraryFolder();
    return folder;
}

} // namespace Rerezud
