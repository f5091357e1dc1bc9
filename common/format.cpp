#include "common/format.h"

#include <cstdio>
#include <cwchar>

namespace Common {

int FormatBoundedV(wchar_t* buffer, size_t count, const wchar_t* format, va_list args)
{
    if (buffer == nullptr || count == 0)
        return -1;
    if (format == nullptr) {
        buffer[0] = L'\0';
        return -1;
    }
    // The msvcrt formatter: returns -1 when cut and may leave the text unterminated.
    int n = _vsnwprintf(buffer, count - 1, format, args);
    buffer[count - 1] = L'\0';
    return n;
}

int FormatBounded(wchar_t* buffer, size_t count, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatBoundedV(buffer, count, format, args);
    va_end(args);
    return n;
}

int FormatBoundedVA(char* buffer, size_t count, const char* format, va_list args)
{
    if (buffer == nullptr || count == 0)
        return -1;
    if (format == nullptr) {
        buffer[0] = '\0';
        return -1;
    }
    int n = _vsnprintf(buffer, count - 1, format, args);
    buffer[count - 1] = '\0';
    return n;
}

int FormatBoundedA(char* buffer, size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatBoundedVA(buffer, count, format, args);
    va_end(args);
    return n;
}

} // namespace Common
