#pragma once

#include "common/uniqueresource.h"

#include <windows.h>

#include <string>

// Opens for the data folder, which every signed-in user may write: a user can plant a
// symbolic link, junction or hard link there so that a privileged write lands elsewhere.
// Nothing here follows a final reparse point; callers refuse what LinkKindOf names.

enum class LinkKind { None, ReparsePoint, HardLink };

enum class OpenAs { File, Folder };

// CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT; a folder is opened with backup
// semantics, and a file open fails on a folder. An invalid handle on failure, with the
// thread's last error set.
Common::UniqueFileHandle OpenNoFollow(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                                      OpenAs kind);

// Whether the handle opened by OpenNoFollow, or the name it was opened by, is a reparse
// point, or a file with more than one name. The name is asked as well because not every
// file system marks the handle. A handle whose information cannot be read counts as a
// reparse point, so that the caller refuses it.
LinkKind LinkKindOf(HANDLE handle, const std::wstring& path);

// The path without its trailing backslashes: "C:\a\b\" names the folder itself, but a
// trailing separator makes the platform resolve a final link before answering.
std::wstring WithoutTrailingSeparator(const std::wstring& path);
