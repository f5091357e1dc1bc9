#pragma once

#include <string>
#include <utility>

// The key and value of an endpoint-list line: the first match of "(.+):(\w+)" anywhere in
// the line, so the key runs to the last colon followed by a word character and the value
// is the run of word characters after it. Both are empty when the line has no such form.
std::pair<std::wstring, std::wstring> ParseEndpointLine(const std::wstring& line);
