#include "common/guid.h"

#include "common/format.h"
#include "common/report.h"

#include <cstdint>

namespace Common {
namespace {

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// One hexadecimal field of 1 to maxDigits digits; false when none is there.
bool ReadField(const wchar_t*& p, int maxDigits, uint32_t& value)
{
    value = 0;
    int digits = 0;
    for (; digits < maxDigits; ++digits) {
        int d = HexDigit(*p);
        if (d < 0)
            break;
        value = (value << 4) | static_cast<uint32_t>(d);
        ++p;
    }
    return digits > 0;
}

} // namespace

int GUID::ToString(const ::GUID& g, wchar_t* buffer, size_t count)
{
    if (buffer == nullptr || count < kTextSize)
        return ReportError("Common::GUID::ToString", InvalidParameter, L"Destination string is too small");
    FormatBounded(buffer, count, L"{%08lX-%04hX-%04hX-%02hX%02hX-%02hX%02hX%02hX%02hX%02hX%02hX}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return NoError;
}

int GUID::StringToGuid(const wchar_t* text, ::GUID& out)
{
    // Field widths are maxima; a dash follows fields 1, 2, 3 and 5.
    static constexpr int kWidths[11] = {8, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2};
    static constexpr bool kDashAfter[11] = {true, true, true, false, true, false, false, false, false, false, false};
    uint32_t fields[11];
    int read = 0;
    if (text != nullptr) {
        const wchar_t* p = text;
        if (*p == L'{')
            ++p;
        for (; read < 11; ++read) {
            if (!ReadField(p, kWidths[read], fields[read]))
                break;
            if (kDashAfter[read] && read < 10) {
                if (*p != L'-') {
                    ++read;
                    break;
                }
                ++p;
            }
        }
    }
    if (read < 11)
        return ReportError("Common::GUID::StringToGuid", InvalidParameter, L"Guid string bad format");
    out.Data1 = fields[0];
    out.Data2 = static_cast<uint16_t>(fields[1]);
    out.Data3 = static_cast<uint16_t>(fields[2]);
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = static_cast<uint8_t>(fields[3 + i]);
    return NoError;
}

} // namespace Common
