#pragma once

#include <string>
#include <vector>

namespace VendorDetection {

// The pieces of a pattern list between its "|" separators, with the blanks around each
// separator dropped. Empty pieces are left out: as a pattern, an empty text would match
// every hardware id.
std::vector<std::wstring> SplitPatternList(const std::wstring& list);

// Whether some piece of the list occurs in one of the texts, without regard to case. The
// pieces are plain text (the built-in lists hold no regular-expression syntax), compared
// character by character after the case folding that the regular-expression library's
// case-insensitive matching applies (the ctype facet of the global locale), so the answer
// is the one a case-insensitive search for each piece gives.
bool AnyPieceOccurs(const std::wstring& list, std::vector<std::wstring> texts);

} // namespace VendorDetection
