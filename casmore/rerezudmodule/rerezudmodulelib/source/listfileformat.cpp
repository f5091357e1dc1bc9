#include "casmore/rerezudmodule/rerezudmodulelib/source/listfileformat.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointline.h"

std::wstring DecodeListText(const std::string& bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

std::vector<std::wstring> SplitListLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool EncodeListLine(const std::wstring& line, std::string& bytes)
{
    std::string encoded;
    encoded.reserve(line.size() + 2);
    for (wchar_t c : line) {
        if (c > 255 || c == L'\r' || c == L'\n')
            return false;
        encoded.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    }
    encoded += "\r\n";
    bytes += encoded;
    return true;
}

void AppendStoredLine(const std::wstring& line, std::string& bytes)
{
    for (wchar_t c : line)
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    bytes += "\r\n";
}

bool SplitListLine(const std::wstring& line, std::wstring& key, std::wstring& value)
{
    const size_t colon = line.find(L':');
    if (colon == std::wstring::npos)
        return false;
    key = line.substr(0, colon);
    value = line.substr(colon + 1);
    return true;
}

std::wstring KeyOfNewLine(const std::wstring& line)
{
    std::wstring key;
    std::wstring value;
    if (ParseEndpointLine(line).first.empty() || !SplitListLine(line, key, value))
        return {};
    return key;
}

bool FindListedValue(const std::wstring& text, const std::wstring& key, std::wstring& value)
{
    std::wstring lineKey;
    std::wstring lineValue;
    for (const std::wstring& line : SplitListLines(text)) {
        if (SplitListLine(line, lineKey, lineValue) && lineKey == key) {
            value = lineValue;
            return true;
        }
    }
    return false;
}
