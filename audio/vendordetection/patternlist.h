#pragma once

#include <string>
#include <vector>

namespace VendorDetection {

// The pieces of a pattern list between its "|" separators, with the blanks around each
// separator dropped. Empty pieces are left out: as a pattern, an empty text would match
// every hardware id.
std::vector<std::wstring> SplitPatternList(const std::wstring& list);

} // namespace VendorDetection
