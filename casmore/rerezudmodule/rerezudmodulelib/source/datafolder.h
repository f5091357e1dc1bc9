#pragma once

#include <windows.h>

#include <aclapi.h>

#include <string>

// The machine-wide folder of the endpoint lists: ProgramData followed by "\Quellan\".

// Creates the folder (not its parents) when the text names no existing directory.
// Throws std::filesystem::filesystem_error when it cannot, an empty text included.
void EnsureDataFolder(const std::wstring& folder);

// Replaces folder with the data folder (left as it was when ProgramData cannot be had),
// creates it (throws as EnsureDataFolder does) and grants every signed-in user full
// access to it on every call. A failed grant is reported and leaves the store usable.
void GetDataFolder(std::wstring& folder);

// The access-list calls of the grant; tests give their own to see what is asked for.
struct FolderSecurityCalls {
    decltype(&::GetSecurityInfo) getSecurityInfo = ::GetSecurityInfo;
    decltype(&::SetEntriesInAclW) setEntriesInAcl = ::SetEntriesInAclW;
    decltype(&::SetSecurityInfo) setSecurityInfo = ::SetSecurityInfo;
};

// Merges an explicit entry granting Authenticated Users GENERIC_ALL, inherited by files
// and sub-folders, into the folder's access list, keeping every other entry. Works on a
// handle that does not follow a link and refuses a folder that is one (reported, code
// 8). Each failure is reported once; the folder then keeps its previous list.
void GrantAuthenticatedUserPermissionsOnDirectory(const std::wstring& folder,
                                                  const FolderSecurityCalls& calls = FolderSecurityCalls());
