#include "daemon/hostprocessname.h"

#include <windows.h>

#include <cwchar>

namespace {

constexpr DWORD kPathSize = 260;
constexpr size_t kNameSize = 256;

void ReadHostProcessName(wchar_t (&name)[kNameSize])
{
    wchar_t path[kPathSize];
    DWORD length = GetModuleFileNameW(nullptr, path, kPathSize);
    // A cut path would give a wrong name: keep "unknown" for it too.
    if (length == 0 || length >= kPathSize)
        return;
    const wchar_t* begin = path;
    for (const wchar_t* p = path; *p != L'\0'; ++p)
        if (*p == L'\\' || *p == L'/')
            begin = p + 1;
    const wchar_t* end = std::wcsrchr(begin, L'.');
    if (end == nullptr)
        end = path + length;
    size_t count = static_cast<size_t>(end - begin);
    if (count >= kNameSize)
        count = kNameSize - 1;
    std::wmemcpy(name, begin, count);
    name[count] = L'\0';
}

} // namespace

const wchar_t* GetHostProcessName()
{
    static wchar_t name[kNameSize] = L"unknown";
    static const bool once = (ReadHostProcessName(name), true);
    (void)once;
    return name;
}
