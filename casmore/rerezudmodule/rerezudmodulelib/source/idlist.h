#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Rerezud {

// Cuts a "|"-separated id list into tokens: a to z turned upper case, every white-space
// character removed, empty pieces dropped, order kept. The vector is cleared first.
void SplitIdList(const std::wstring& list, std::vector<std::wstring>& tokens);

// The index of the first token that occurs in the text (exact, case-sensitive; an empty
// token always occurs), or -1.
int32_t FindFirstContainedId(const std::wstring& text, const std::vector<std::wstring>& tokens);

} // namespace Rerezud
