#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointline.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/listfileformat.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/nofollowfile.h"
#include "common/errorcodes.h"
#include "common/report.h"

#include <windows.h>

#include <cstring>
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

void ITextFileStore::AddLines(const std::vector<std::wstring>& lines, const std::wstring& file)
{
    for (const std::wstring& line : lines)
        AddLine(line, file);
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A reader in another process keeps the file from being replaced for a moment.
constexpr int kMoveAttempts = 50;
constexpr DWORD kMoveRetryMs = 10;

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

// The decoded content of the file at path; false when it cannot be opened or read.
bool ReadListFile(const std::wstring& path, std::wstring& text)
{
    Common::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    if (!file || !ReadAll(file.Get(), bytes))
        return false;
    text = DecodeListText(bytes);
    return true;
}

bool WriteAll(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return FlushFileBuffers(file) != FALSE;
}

void ReportLink(const char* function, const std::wstring& path)
{
    Common::ReportError(function, Common::AccessDenied, L"%s is a link; refused to write through it", path.c_str());
}

void ReportUnstorable(const char* function, const std::wstring& line)
{
    Common::ReportError(function, Common::InvalidParameter,
                        L"The line holds a character above 255 or a line end, which the list files cannot keep: %s",
                        line.c_str());
}

// The folder held open without delete sharing, so that it cannot be renamed or swapped
// for a link while a write works in it; invalid (reported when it is a link) otherwise.
Common::UniqueFileHandle PinFolder(const std::wstring& folder, const char* function)
{
    Common::UniqueFileHandle handle = OpenNoFollow(WithoutTrailingSeparator(folder), FILE_READ_ATTRIBUTES,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                                   OpenAs::Folder);
    if (handle && LinkKindOf(handle.Get(), folder) != LinkKind::None) {
        ReportLink(function, folder);
        handle.Reset();
    }
    return handle;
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

// Drops the copy through its own handle, so that no name is resolved again.
void DiscardCopy(HANDLE copy)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(copy, FileDispositionInfo, &disposition, sizeof(disposition));
}

// Gives the copy the file's name in one step, replacing the file.
bool MoveCopyOver(HANDLE copy, const std::wstring& path, const char* function)
{
    // The native form of the name: it is taken as it stands, never resolved as a DOS path.
    const std::wstring target = L"\\??\\" + path;
    std::string buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t), '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), target.size() * sizeof(wchar_t));
    for (int attempt = 1;; ++attempt) {
        if (SetFileInformationByHandle(copy, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
            return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == kMoveAttempts) {
            Common::ReportSystemError(function, error, "SetFileInformationByHandle(FileRenameInfo)");
            return false;
        }
        Sleep(kMoveRetryMs);
    }
}

// Writes content into the copy and moves it over the file; on failure no copy remains
// (unless the copy's name is a link, which is left alone) and the file is untouched.
bool ReplaceByCopy(const std::wstring& path, const std::wstring& copyPath, const std::string& content,
                   const char* function)
{
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
    Common::UniqueFileHandle copy = OpenNoFollow(copyPath, kAccess, kShareAll, CREATE_NEW, OpenAs::File);
    if (!copy) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return Common::ReportSystemError(function, error, "CreateFileW"), false;
        // A copy left by an interrupted update is reused once it is known to be a plain file.
        copy = OpenNoFollow(copyPath, kAccess, kShareAll, OPEN_EXISTING, OpenAs::File);
        if (!copy)
            return Common::ReportSystemError(function, GetLastError(), "CreateFileW"), false;
        if (LinkKindOf(copy.Get(), copyPath) != LinkKind::None)
            return ReportLink(function, copyPath), false;
        if (!SetEndOfFile(copy.Get())) {
            Common::ReportSystemError(function, GetLastError(), "SetEndOfFile");
            DiscardCopy(copy.Get());
            return false;
        }
    }
    if (!WriteAll(copy.Get(), content)) {
        Common::ReportSystemError(function, GetLastError(), "WriteFile");
        DiscardCopy(copy.Get());
        return false;
    }
    if (!MoveCopyOver(copy.Get(), path, function)) {
        DiscardCopy(copy.Get());
        return false;
    }
    return true;
}

} // namespace

bool CTextFileStore::IsKeyAbsent(const std::wstring& key, const std::wstring& path)
{
    std::wstring text;
    if (!ReadListFile(path, text))
        return true;
    for (const std::wstring& line : SplitListLines(text)) {
        const std::wstring stored = ParseEndpointLine(line).first;
        if (!stored.empty() && stored == key)
            return false;
    }
    return true;
}

void CTextFileStore::AddLine(const std::wstring& line, const std::wstring& file)
{
    static constexpr char kFunction[] = "CTextFileStore::AddLine";
    EnsureDataFolder(m_folder);
    const std::wstring key = ParseEndpointLine(line).first;
    if (key.empty())
        return;
    std::string record;
    if (!EncodeListLine(line, record))
        return ReportUnstorable(kFunction, line);
    const std::wstring path = m_folder + file;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsKeyAbsent(key, path))
        return;
    Common::UniqueFileHandle folder = PinFolder(m_folder, kFunction);
    if (!folder)
        return;
    // Append-only access: every write lands at the end, also after another process's.
    Common::UniqueFileHandle target =
        OpenNoFollow(path, FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                     OPEN_ALWAYS, OpenAs::File);
    if (!target)
        return;
    if (LinkKindOf(target.Get(), path) != LinkKind::None)
        return ReportLink(kFunction, path);
    WriteAll(target.Get(), MissingLineEnd(target.Get()) + record);
}

bool CTextFileStore::Contains(const std::wstring& key, const std::wstring& file)
{
    EnsureDataFolder(m_folder);
    const std::wstring path = m_folder + file;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::wstring text;
    std::wstring value;
    return ReadListFile(path, text) && FindListedValue(text, key, value);
}

bool CTextFileStore::IsReadOnly(const std::wstring&)
{
    return false;
}

bool CTextFileStore::UpdateLine(const std::wstring& line, const std::wstring& file)
{
    static constexpr char kFunction[] = "CTextFileStore::UpdateLine";
    const std::wstring path = m_folder + file;
    const std::wstring copyPath = path + L"_copy.txt";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::wstring key = ParseEndpointLine(line).first;
    if (key.empty())
        return false;
    std::string record;
    if (!EncodeListLine(line, record))
        return ReportUnstorable(kFunction, line), false;
    Common::UniqueFileHandle folder = PinFolder(m_folder, kFunction);
    if (!folder)
        return false;

    std::string content;
    bool replaced = false;
    Common::UniqueFileHandle source =
        OpenNoFollow(path, FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll, OPEN_EXISTING, OpenAs::File);
    if (source) {
        // Through a link the copy would publish another file's content in this folder.
        if (LinkKindOf(source.Get(), path) != LinkKind::None)
            return ReportLink(kFunction, path), false;
        std::string bytes;
        if (!ReadAll(source.Get(), bytes))
            return false;
        source.Reset();
        for (const std::wstring& stored : SplitListLines(DecodeListText(bytes))) {
            if (ParseEndpointLine(stored).first == key) {
                content += record;
                replaced = true;
            } else {
                AppendStoredLine(stored, content);
            }
        }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    if (!replaced)
        content += record;
    return ReplaceByCopy(path, copyPath, content, kFunction);
}

std::wstring CTextFileStore::GetValue(const std::wstring& file, const std::wstring& key)
{
    EnsureDataFolder(m_folder);
    const std::wstring path = m_folder + file;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::wstring text;
    std::wstring value;
    if (!ReadListFile(path, text) || !FindListedValue(text, key, value))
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
