#pragma once

#include <guiddef.h>

#include <cstddef>

namespace Common {

// GUID text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case, 38 characters.
class GUID {
public:
    static constexpr size_t kTextSize = 39;  // 38 characters and a terminator

    // 0, or 11 (reported) when count is below 39; the buffer is then untouched.
    static int ToString(const ::GUID& guid, wchar_t* buffer, size_t count);
    // Reads the text with or without its opening brace, digits of either case; 0, or
    // 11 (reported) when fewer than the eleven fields can be read; out is then untouched.
    static int StringToGuid(const wchar_t* text, ::GUID& out);
};

} // namespace Common
