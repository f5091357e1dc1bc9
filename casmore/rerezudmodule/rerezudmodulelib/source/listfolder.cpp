#include "casmore/rerezudmodule/rerezudmodulelib/source/listfolder.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/nofollowfile.h"
#include "common/errorcodes.h"
#include "common/report.h"

#include <winternl.h>

#include <cstring>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A copy is shared for reading only: once moved it is the list, which readers open, while
// no other writer can open it to write or remove it.
constexpr DWORD kCopyShare = FILE_SHARE_READ;
constexpr DWORD kCopyAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
constexpr wchar_t kCopySuffix[] = L"_copy.txt";
// A new list in the making has a name of its own: left by a writer cut short, it is
// removed, never taken for a copy that holds a list.
constexpr wchar_t kNewSuffix[] = L"_new.txt";
constexpr char kRenameOperation[] = "NtSetInformationFile(FileRenameInformation)";
constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);

// The platform's final path of the handle ("\\?\C:\..."); empty when it cannot be had.
std::wstring FinalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n);
    }
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsGone(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool IsBusy(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

void ReportLink(const char* function, const std::wstring& path, bool writes)
{
    Common::ReportError(function, Common::AccessDenied, writes ? L"%s is a link; refused to write through it"
                                                                : L"%s is a link; refused to read through it",
                        path.c_str());
}

// Whether a copy that nobody holds may be a whole list: every version ends each line it
// writes with a line end, so a copy cut short in a line ends without one; an empty copy
// holds no list (this version's copy stays empty while it makes a new list, whose content
// goes to a file of its own name).
bool EndsWithLineEnd(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0)
        return false;
    LARGE_INTEGER last{};
    last.QuadPart = size.QuadPart - 1;
    char byte = 0;
    DWORD read = 0;
    return SetFilePointerEx(file, last, nullptr, FILE_BEGIN) && ReadFile(file, &byte, 1, &read, nullptr) &&
           read == 1 && byte == '\n';
}

} // namespace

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

CListFolder::CListFolder(std::wstring folder, const char* function, bool writes, ListRetry retry)
    : m_folder(std::move(folder)), m_function(function), m_writes(writes), m_retry(std::move(retry))
{
    m_handle = OpenNoFollow(WithoutTrailingSeparator(m_folder), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, OpenAs::Folder);
    if (!m_handle)
        return;
    m_finalPath = FinalPath(m_handle.Get());
    if (LinkKindOf(m_handle.Get(), m_folder) != LinkKind::None || m_finalPath.empty()) {
        ReportLink(m_function, m_folder, m_writes);
        m_handle.Reset();
    }
}

void CListFolder::Discard(HANDLE created)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(created, FileDispositionInfo, &disposition, sizeof(disposition));
}

bool CListFolder::Check(HANDLE file, const std::wstring& name) const
{
    const std::wstring path = m_folder + name;
    if (LinkKindOf(file, path) == LinkKind::None && SamePath(FinalPath(file), m_finalPath + L"\\" + name))
        return true;
    ReportLink(m_function, path, m_writes);
    return false;
}

ListFile CListFolder::Open(const std::wstring& name, DWORD access, DWORD share, DWORD disposition) const
{
    ListFile file;
    if (!IsOpen())
        return file;
    file.handle = OpenNoFollow(m_folder + name, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, share, disposition,
                               OpenAs::File);
    if (file.handle)
        file.state = ListFileState::Opened;
    else if (IsGone(GetLastError()))
        file.state = ListFileState::Missing;
    return file;
}

ListFile CListFolder::OpenForReading(const std::wstring& name) const
{
    ListFile file = Open(name, FILE_READ_DATA, kShareAll, OPEN_EXISTING);
    if (file && !Check(file.handle.Get(), name)) {
        file.handle.Reset();
        file.state = ListFileState::Refused;
    }
    return file;
}

// The name is given relative to the folder's handle, which was checked: it holds for every
// form of the folder's text (drive letter, "\\?\", "..", a share) and is not resolved
// again. The native call takes it as it stands; the Win32 one converts a relative name as
// a path of the current folder on some platforms.
DWORD CListFolder::MoveOnto(HANDLE file, const std::wstring& name, bool replace) const
{
    const size_t nameBytes = name.size() * sizeof(wchar_t);
    std::string buffer(sizeof(FILE_RENAME_INFORMATION) + nameBytes, '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = m_handle.Get();
    rename->FileNameLength = static_cast<ULONG>(nameBytes);
    std::memcpy(rename->FileName, name.c_str(), nameBytes);
    const CRetryWait wait(m_retry, m_retry.moveWaitMs, m_retry.movePauseMs);
    for (;;) {
        IO_STATUS_BLOCK io{};
        const NTSTATUS status =
            NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
        if (status >= 0)  // NT_SUCCESS
            return ERROR_SUCCESS;
        const DWORD error = RtlNtStatusToDosError(status);
        if (!IsBusy(error) || wait.Over())
            return error;
        wait.Pause();
    }
}

CListFolder::Adoption CListFolder::Adopt(HANDLE copy, const std::wstring& listName) const
{
    if (!EndsWithLineEnd(copy))
        return Adoption::Stale;
    const DWORD error = MoveOnto(copy, listName, false);
    if (error == ERROR_SUCCESS)
        return Adoption::Adopted;
    if (IsTaken(error))
        return Adoption::Stale;
    Common::ReportSystemError(m_function, error, kRenameOperation);
    return Adoption::Kept;
}

void CListFolder::AdoptLeftCopy(const std::wstring& name) const
{
    if (!IsOpen())
        return;
    const std::wstring copyName = name + kCopySuffix;
    const Common::UniqueFileHandle left =
        OpenNoFollow(m_folder + copyName, kCopyAccess, kCopyShare, OPEN_EXISTING, OpenAs::File);
    if (left && Check(left.Get(), copyName))
        Adopt(left.Get(), name);
}

// Creates the file new for this writer alone, shared for reading only. A file of that
// name that another writer holds is waited for; one that nobody holds was left by a
// writer cut short: it becomes the list listName when Adopt takes it, and is removed
// otherwise. A name that is a link is refused.
Common::UniqueFileHandle CListFolder::CreateHeld(const std::wstring& name, const std::wstring& listName) const
{
    if (!IsOpen())
        return {};
    const std::wstring path = m_folder + name;
    const CRetryWait wait(m_retry, m_retry.copyWaitMs, m_retry.copyPauseMs);
    for (;;) {
        Common::UniqueFileHandle created = OpenNoFollow(path, kCopyAccess, kCopyShare, CREATE_NEW, OpenAs::File);
        if (created) {
            if (!Check(created.Get(), name))
                return {};
            return created;
        }
        DWORD error = GetLastError();
        bool cleared = false;
        if (IsTaken(error)) {
            // Another writer's file, or one left behind. Opened as a writer would, it is
            // one nobody holds; while its writer holds it, it is waited for; gone, it has
            // been moved by its writer, unless it is a link that leads nowhere.
            const Common::UniqueFileHandle left =
                OpenNoFollow(path, kCopyAccess, kCopyShare, OPEN_EXISTING, OpenAs::File);
            if (left) {
                if (!Check(left.Get(), name))
                    return {};
                const Adoption adopted = listName.empty() ? Adoption::Stale : Adopt(left.Get(), listName);
                if (adopted == Adoption::Kept)
                    return {};  // for the next writer
                if (adopted == Adoption::Stale)
                    Discard(left.Get());
                cleared = true;
            } else {
                error = GetLastError();
            }
        }
        if (!cleared && !IsTaken(error) && !IsBusy(error) && !IsGone(error)) {
            Common::ReportSystemError(m_function, error, "CreateFileW");
            return {};
        }
        if (wait.Over()) {
            if (IsGone(error))
                ReportLink(m_function, path, m_writes);
            else
                Common::ReportSystemError(m_function, cleared ? ERROR_FILE_EXISTS : error, "CreateFileW");
            return {};
        }
        if (!cleared)
            wait.Pause();
    }
}

ListFileState CListFolder::CreateWhole(const std::wstring& name, const std::string& content) const
{
    const Common::UniqueFileHandle made = CreateHeld(name + kNewSuffix, {});
    if (!made)
        return ListFileState::Failed;
    if (!WriteAll(made.Get(), content)) {
        Common::ReportSystemError(m_function, GetLastError(), "WriteFile");
        Discard(made.Get());
        return ListFileState::Failed;
    }
    const DWORD error = MoveOnto(made.Get(), name, false);
    if (error == ERROR_SUCCESS)
        return ListFileState::Created;
    Discard(made.Get());
    if (!IsTaken(error)) {
        Common::ReportSystemError(m_function, error, kRenameOperation);
        return ListFileState::Failed;
    }
    // Taken, yet nothing opens at the name: a link that leads nowhere.
    if (Open(name, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING).state == ListFileState::Missing) {
        ReportLink(m_function, m_folder + name, m_writes);
        return ListFileState::Refused;
    }
    return ListFileState::Opened;
}

CListCopy::~CListCopy()
{
    if (m_handle && !m_moved)
        CListFolder::Discard(m_handle.Get());
}

bool CListCopy::Replace(const std::string& content)
{
    if (!WriteAll(m_handle.Get(), content)) {
        Common::ReportSystemError(m_folder->m_function, GetLastError(), "WriteFile");
        return false;
    }
    const DWORD error = m_folder->MoveOnto(m_handle.Get(), m_name, true);
    if (error != ERROR_SUCCESS) {
        Common::ReportSystemError(m_folder->m_function, error, kRenameOperation);
        return false;
    }
    m_moved = true;
    return true;
}

CListCopy CListFolder::HoldCopy(const std::wstring& name) const
{
    CListCopy held;
    held.m_handle = CreateHeld(name + kCopySuffix, name);
    if (held) {
        held.m_folder = this;
        held.m_name = name;
    }
    return held;
}
