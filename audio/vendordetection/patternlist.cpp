#include "audio/vendordetection/patternlist.h"

#include <regex>

namespace VendorDetection {

std::vector<std::wstring> SplitPatternList(const std::wstring& list)
{
    static const std::wregex separator(L"\\s*\\|\\s*", std::regex::ECMAScript);
    std::vector<std::wstring> pieces;
    for (std::wsregex_token_iterator it(list.begin(), list.end(), separator, -1), end; it != end; ++it) {
        if (it->length() != 0)
            pieces.push_back(it->str());
    }
    return pieces;
}

} // namespace VendorDetection
