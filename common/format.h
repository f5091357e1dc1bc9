#pragma once

#include <cstdarg>
#include <cstddef>

namespace Common {

// Formats with the platform's convention ("%s" wide, "%S" narrow) into at most
// count - 1 characters and always terminates inside the buffer (when count > 0).
// Returns the characters written, or -1 when the text was cut or cannot be formatted.
int FormatBounded(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int FormatBoundedV(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
// Narrow twin ("%s" narrow, "%S" wide).
int FormatBoundedA(char* buffer, size_t count, const char* format, ...);
int FormatBoundedVA(char* buffer, size_t count, const char* format, va_list args);

} // namespace Common
