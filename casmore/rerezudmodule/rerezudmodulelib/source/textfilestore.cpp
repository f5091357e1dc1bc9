#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/listfileformat.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/listfolder.h"
#include "common/errorcodes.h"
#include "common/report.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <utility>

bool ITextFileStore::UpdateLine(const std::wstring&, const std::wstring&)
{
    return false;
}

std::wstring ITextFileStore::GetValue(const std::wstring&, const std::wstring&)
{
    return {};
}

void ITextFileStore::AddLines(const std::vector<std::wstring>& lines, const std::wstring& file)
{
    for (const std::wstring& line : lines)
        AddLine(line, file);
}

namespace {

bool ReadAll(HANDLE file, std::string& bytes)
{
    bytes.clear();
    char chunk[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, sizeof(chunk), &read, nullptr))
            return false;
        if (read == 0)
            return true;
        bytes.append(chunk, read);
    }
}

// The list's bytes; Missing, Refused or Failed when there are none to read (bytes then
// empty).
ListFileState ReadListBytes(const CListFolder& folder, const std::wstring& file, std::string& bytes)
{
    bytes.clear();
    const ListFile list = folder.OpenForReading(file);
    if (!list)
        return list.state;
    if (!ReadAll(list.handle.Get(), bytes)) {
        bytes.clear();
        return ListFileState::Failed;
    }
    return ListFileState::Opened;
}

// The decoded content of the list file for a reader; empty when there is none to read. A
// missing list that an interrupted update left in its copy is read from there, once the
// copy has become the list (CListFolder::AdoptLeftCopy).
std::wstring ReadListText(const CListFolder& folder, const std::wstring& file)
{
    std::string bytes;
    if (ReadListBytes(folder, file, bytes) == ListFileState::Missing) {
        folder.AdoptLeftCopy(file);
        ReadListBytes(folder, file, bytes);
    }
    return DecodeListText(bytes);
}

bool HoldsKey(const std::wstring& text, const std::wstring& key)
{
    std::wstring value;
    return FindListedValue(text, key, value);
}

// The keys of the lines of decoded text, as HoldsKey finds them.
std::set<std::wstring> ListedKeys(const std::wstring& text)
{
    std::set<std::wstring> keys;
    std::wstring key;
    std::wstring value;
    for (const std::wstring& line : SplitListLines(text)) {
        if (SplitListLine(line, key, value))
            keys.insert(key);
    }
    return keys;
}

void ReportUnstorable(const char* function, const std::wstring& line)
{
    Common::ReportError(function, Common::InvalidParameter,
                        L"The line holds a character above 255 or a line end, which the list files cannot keep: %s",
                        line.c_str());
}

// What an unended last line needs before a line is appended: LF after a lone CR, CR LF
// after any other byte, nothing after LF or in an empty file.
const char* MissingLineEnd(const std::string& bytes)
{
    if (bytes.empty() || bytes.back() == '\n')
        return "";
    return bytes.back() == '\r' ? "\n" : "\r\n";
}

// An edit of a list: given the list's bytes (null for a missing list), fills the new
// content; false when the list is to stay as it is.
using ListEdit = std::function<bool(const std::string* bytes, std::string& content)>;

// Makes the edit while holding the list's copy, so that writers in other processes take
// turns and lose none of each other's edits: an existing list is replaced by the copy in
// one step, a missing one is created whole (CListFolder::CreateWhole). True when the list
// was to stay as it is or now holds the content.
bool EditList(const CListFolder& folder, const std::wstring& file, const ListEdit& edit)
{
    CListCopy copy = folder.HoldCopy(file);
    if (!copy)
        return false;
    // Twice at most: a list found missing may be created by another program meanwhile,
    // which is then edited.
    for (int pass = 0; pass < 2; ++pass) {
        std::string bytes;
        const ListFileState state = ReadListBytes(folder, file, bytes);
        if (state != ListFileState::Opened && state != ListFileState::Missing)
            return false;
        std::string content;
        if (!edit(state == ListFileState::Opened ? &bytes : nullptr, content))
            return true;
        if (state == ListFileState::Opened)
            return copy.Replace(content);
        const ListFileState created = folder.CreateWhole(file, content);
        if (created != ListFileState::Opened)
            return created == ListFileState::Created;
    }
    return false;
}

} // namespace

bool CTextFileStore::IsKeyAbsent(const std::wstring& key, const std::wstring& path)
{
    const size_t split = path.find_last_of(L"\\/") + 1;
    const CListFolder folder(path.substr(0, split), "CTextFileStore::IsKeyAbsent", false);
    return !HoldsKey(ReadListText(folder, path.substr(split)), key);
}

void CTextFileStore::AddLine(const std::wstring& line, const std::wstring& file)
{
    AddLines({line}, file);
}

void CTextFileStore::AddLines(const std::vector<std::wstring>& lines, const std::wstring& file)
{
    static constexpr char kFunction[] = "CTextFileStore::AddLine";
    if (lines.empty())
        return;
    EnsureDataFolder(m_folder);
    // The lines to add, in order: key and stored bytes of each of valid form.
    std::vector<std::pair<std::wstring, std::string>> records;
    for (const std::wstring& line : lines) {
        std::wstring key = KeyOfNewLine(line);
        if (key.empty())
            continue;
        std::string record;
        if (!EncodeListLine(line, record)) {
            ReportUnstorable(kFunction, line);
            continue;
        }
        records.emplace_back(std::move(key), std::move(record));
    }
    if (records.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto append = [&](const std::string* bytes, std::string& content) {
        std::set<std::wstring> keys = ListedKeys(bytes != nullptr ? DecodeListText(*bytes) : std::wstring());
        std::string added;
        for (const auto& [key, record] : records) {
            if (keys.insert(key).second)
                added += record;
        }
        if (added.empty())
            return false;
        if (bytes != nullptr)
            content = *bytes + MissingLineEnd(*bytes);
        content += added;
        return true;
    };
    EditList(CListFolder(m_folder, kFunction, true, m_retry), file, append);
}

bool CTextFileStore::Contains(const std::wstring& key, const std::wstring& file)
{
    EnsureDataFolder(m_folder);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return HoldsKey(ReadListText(CListFolder(m_folder, "CTextFileStore::Contains", false), file), key);
}

bool CTextFileStore::IsReadOnly(const std::wstring&)
{
    return false;
}

bool CTextFileStore::UpdateLine(const std::wstring& line, const std::wstring& file)
{
    static constexpr char kFunction[] = "CTextFileStore::UpdateLine";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::wstring key = KeyOfNewLine(line);
    if (key.empty())
        return false;
    std::string record;
    if (!EncodeListLine(line, record))
        return ReportUnstorable(kFunction, line), false;
    const auto update = [&](const std::string* bytes, std::string& content) {
        bool replaced = false;
        std::wstring lineKey;
        std::wstring value;
        for (const std::wstring& stored : SplitListLines(bytes != nullptr ? DecodeListText(*bytes) : L"")) {
            if (SplitListLine(stored, lineKey, value) && lineKey == key) {
                content += record;
                replaced = true;
            } else {
                AppendStoredLine(stored, content);
            }
        }
        if (!replaced)
            content += record;
        return true;
    };
    return EditList(CListFolder(m_folder, kFunction, true, m_retry), file, update);
}

std::wstring CTextFileStore::GetValue(const std::wstring& file, const std::wstring& key)
{
    EnsureDataFolder(m_folder);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::wstring value;
    if (!FindListedValue(ReadListText(CListFolder(m_folder, "CTextFileStore::GetValue", false), file), key, value))
        return {};
    return value;
}

bool CTextFileStore::FileExists(const std::wstring& file)
{
    if (m_folder.empty())
        return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(m_folder + file), ec);
}
