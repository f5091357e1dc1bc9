#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/listfileformat.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/listfolder.h"
#include "common/errorcodes.h"
#include "common/report.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

bool ITextFileStore::UpdateLine(const std::wstring&, const std::wstring&)
{
    return false;
}

std::wstring ITextFileStore::GetValue(const std::wstring&, const std::wstring&)
{
    return {};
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

// The decoded content of the list file; Missing, Refused or Failed when there is none to
// read (text then empty).
ListFileState ReadListFile(const CListFolder& folder, const std::wstring& file, std::wstring& text)
{
    text.clear();
    const ListFile list = folder.OpenForReading(file);
    if (!list)
        return list.state;
    std::string bytes;
    if (!ReadAll(list.handle.Get(), bytes))
        return ListFileState::Failed;
    text = DecodeListText(bytes);
    return ListFileState::Opened;
}

bool HoldsKey(const std::wstring& text, const std::wstring& key)
{
    std::wstring value;
    return FindListedValue(text, key, value);
}

void ReportUnstorable(const char* function, const std::wstring& line)
{
    Common::ReportError(function, Common::InvalidParameter,
                        L"The line holds a character above 255 or a line end, which the list files cannot keep: %s",
                        line.c_str());
}

// What an unended last line needs before a line is appended: LF after a lone CR, CR LF
// after any other byte, nothing after LF or in an empty file.
const char* MissingLineEnd(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0)
        return "";
    OVERLAPPED at{};
    const ULONGLONG last = static_cast<ULONGLONG>(size.QuadPart) - 1;
    at.Offset = static_cast<DWORD>(last);
    at.OffsetHigh = static_cast<DWORD>(last >> 32);
    char byte = 0;
    DWORD read = 0;
    if (!ReadFile(file, &byte, 1, &read, &at) || read != 1 || byte == '\n')
        return "";
    return byte == '\r' ? "\n" : "\r\n";
}

// Appends the record to the file, creating it when missing; a file created here that
// cannot take the record is removed again.
bool AppendRecord(const CListFolder& folder, const std::wstring& file, const std::string& record)
{
    const ListFile target = folder.OpenForAppending(file);
    if (!target)
        return false;
    if (WriteAll(target.handle.Get(), MissingLineEnd(target.handle.Get()) + record))
        return true;
    if (target.state == ListFileState::Created)
        CListFolder::Discard(target.handle.Get());
    return false;
}

} // namespace

bool CTextFileStore::IsKeyAbsent(const std::wstring& key, const std::wstring& path)
{
    const size_t split = path.find_last_of(L"\\/") + 1;
    const CListFolder folder(path.substr(0, split), "CTextFileStore::IsKeyAbsent", false);
    std::wstring text;
    ReadListFile(folder, path.substr(split), text);
    return !HoldsKey(text, key);
}

void CTextFileStore::AddLine(const std::wstring& line, const std::wstring& file)
{
    static constexpr char kFunction[] = "CTextFileStore::AddLine";
    EnsureDataFolder(m_folder);
    const std::wstring key = KeyOfNewLine(line);
    if (key.empty())
        return;
    std::string record;
    if (!EncodeListLine(line, record))
        return ReportUnstorable(kFunction, line);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const CListFolder folder(m_folder, kFunction, true);
    // Held so that no other writer's update is under way meanwhile.
    const CListCopy copy = folder.HoldCopy(file);
    if (!copy)
        return;
    std::wstring text;
    const ListFileState read = ReadListFile(folder, file, text);
    if (read == ListFileState::Refused || HoldsKey(text, key))
        return;
    AppendRecord(folder, file, record);
}

bool CTextFileStore::Contains(const std::wstring& key, const std::wstring& file)
{
    EnsureDataFolder(m_folder);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::wstring text;
    ReadListFile(CListFolder(m_folder, "CTextFileStore::Contains", false), file, text);
    return HoldsKey(text, key);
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
    const CListFolder folder(m_folder, kFunction, true);
    CListCopy copy = folder.HoldCopy(file);
    if (!copy)
        return false;
    // Twice at most: a file found missing may be created by another process meanwhile.
    for (int pass = 0; pass < 2; ++pass) {
        std::wstring text;
        switch (ReadListFile(folder, file, text)) {
        case ListFileState::Missing: {
            const ListFile created = folder.OpenForAppending(file);
            if (created.state == ListFileState::Opened)
                continue;
            if (created.state != ListFileState::Created)
                return false;
            if (WriteAll(created.handle.Get(), record))
                return true;
            CListFolder::Discard(created.handle.Get());
            return false;
        }
        case ListFileState::Opened: {
            std::string content;
            bool replaced = false;
            std::wstring lineKey;
            std::wstring value;
            for (const std::wstring& stored : SplitListLines(text)) {
                if (SplitListLine(stored, lineKey, value) && lineKey == key) {
                    content += record;
                    replaced = true;
                } else {
                    AppendStoredLine(stored, content);
                }
            }
            if (!replaced)
                content += record;
            return copy.Replace(content);
        }
        default:
            return false;
        }
    }
    return false;
}

std::wstring CTextFileStore::GetValue(const std::wstring& file, const std::wstring& key)
{
    EnsureDataFolder(m_folder);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::wstring text;
    std::wstring value;
    ReadListFile(CListFolder(m_folder, "CTextFileStore::GetValue", false), file, text);
    if (!FindListedValue(text, key, value))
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
