#include "casmore/rerezudmodule/rerezudmodulelib/source/nofollowfile.h"

Common::UniqueFileHandle OpenNoFollow(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                                      OpenAs kind)
{
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    if (kind == OpenAs::Folder)
        flags |= FILE_FLAG_BACKUP_SEMANTICS;
    return Common::UniqueFileHandle(CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
}

LinkKind LinkKindOf(HANDLE handle, const std::wstring& path)
{
    // The attributes and the link count alone: GetFileInformationByHandle also asks the
    // volume for its serial number, which costs more than the rest of an open.
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof(standard)))
        return LinkKind::ReparsePoint;
    const DWORD byName = GetFileAttributesW(WithoutTrailingSeparator(path).c_str());
    if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (byName != INVALID_FILE_ATTRIBUTES && (byName & FILE_ATTRIBUTE_REPARSE_POINT) != 0))
        return LinkKind::ReparsePoint;
    if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && standard.NumberOfLinks > 1)
        return LinkKind::HardLink;
    return LinkKind::None;
}

std::wstring WithoutTrailingSeparator(const std::wstring& path)
{
    size_t end = path.size();
    while (end > 0 && (path[end - 1] == L'\\' || path[end - 1] == L'/'))
        --end;
    // "C:\" keeps its separator: "C:" alone names the drive's current folder.
    if (end == 2 && path.size() > 2 && path[1] == L':')
        ++end;
    return path.substr(0, end);
}
