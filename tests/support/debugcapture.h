#pragma once

#include <string>
#include <vector>

namespace RzTest {

// Records every text written to the debugger output (OutputDebugStringW/A) by any thread
// while it lives, without a debugger: a vectored exception handler takes the exception
// that the platform raises for it (the wide one first on Windows, the narrow one under
// Wine) and continues. Texts are kept as written, line feeds included.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::vector<std::wstring> Texts() const;
    void Clear();
    // Number of texts equal to the given one.
    size_t Count(const std::wstring& text) const;
};

} // namespace RzTest
