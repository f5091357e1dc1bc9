#include "win32helper/registryhelper.h"

#include "common/errorcodes.h"
#include "common/log.h"
#include "common/report.h"

namespace Win32Helper {
namespace RegistryHelper {
namespace {

constexpr REGSAM kAccess = KEY_READ | KEY_WRITE | KEY_WOW64_64KEY;

} // namespace

int TryOpenSubKey(HKEY parent, const wchar_t* subKey, HKEY* key, bool& notFound)
{
    notFound = false;
    *key = nullptr;
    const LSTATUS rc = RegOpenKeyExW(parent, subKey, 0, kAccess, key);
    if (rc == ERROR_SUCCESS)
        return Common::NoError;
    *key = nullptr;
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_KEY_DELETED) {
        notFound = true;
        return Common::NoError;
    }
    Common::LogW(4, "Torvane", L"Win32Helper::RegistryHelper::TryOpenSubKeyError %ld %s", static_cast<long>(rc),
                 subKey != nullptr ? subKey : L"");
    return Common::ReportError("Win32Helper::RegistryHelper::TryOpenSubKey", Common::CannotOpen, nullptr);
}

int OpenSubKey(HKEY parent, const wchar_t* subKey, HKEY* key)
{
    bool notFound = false;
    if (int rc = TryOpenSubKey(parent, subKey, key, notFound); rc != Common::NoError)
        return rc;
    if (notFound)
        return Common::ReportError("Win32Helper::RegistryHelper::OpenSubKey", Common::NotFound, L"%s",
                                   subKey != nullptr ? subKey : L"");
    return Common::NoError;
}

int TryGetBinaryValue(HKEY key, const wchar_t* valueName, void* data, uint64_t* size, bool* notFound)
{
    static constexpr char kFunction[] = "Win32Helper::RegistryHelper::TryGetBinaryValue";
    if (key == nullptr || size == nullptr)
        return Common::ReportError(kFunction, Common::InvalidParameter, nullptr);
    DWORD type = REG_NONE;
    DWORD bytes = static_cast<DWORD>(*size & 0xFFFFFFFFu);
    const LSTATUS rc = RegQueryValueExW(key, valueName, nullptr, &type, static_cast<BYTE*>(data), &bytes);
    if (rc == ERROR_FILE_NOT_FOUND) {
        if (notFound != nullptr)
            *notFound = true;
        return Common::NoError;
    }
    if (rc == ERROR_KEY_DELETED)
        return Common::ReportError(kFunction, Common::Unavailable, nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        return Common::ReportSystemError(kFunction, static_cast<uint32_t>(rc), "RegQueryValueExW");
    if (type != REG_BINARY)
        return Common::ReportError(kFunction, Common::InvalidParameter, nullptr);
    *size = bytes;
    if (rc == ERROR_MORE_DATA)
        return Common::ReportError(kFunction, Common::OutOfBounds, nullptr);
    if (notFound != nullptr)
        *notFound = false;
    return Common::NoError;
}

} // namespace RegistryHelper
} // namespace Win32Helper
