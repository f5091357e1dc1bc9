#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/nofollowfile.h"
#include "common/errorcodes.h"
#include "common/report.h"
#include "common/uniqueresource.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>

namespace {

// The names under which the product has always reported a failed grant.
constexpr char kGrantFunction[] = "`anonymous-namespace'::GrantAuthenticatedUserPermissionsOnDirectory";
constexpr char kGrantOperation[] = "AddAnyPackagesPermissionsOnDirectory";

} // namespace

void EnsureDataFolder(const std::wstring& folder)
{
    const std::filesystem::path path(folder);
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(path, ec))
        return;
    std::filesystem::create_directory(path);
    // A file of that name makes create_directory answer "not created" without an error.
    if (!std::filesystem::is_directory(path, ec))
        throw std::filesystem::filesystem_error("EnsureDataFolder", path,
                                                std::make_error_code(std::errc::not_a_directory));
}

void GetDataFolder(std::wstring& folder)
{
    wchar_t* programData = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, KF_FLAG_CREATE, nullptr, &programData)))
        folder = std::wstring(programData) + L"\\Quellan\\";
    CoTaskMemFree(programData);
    EnsureDataFolder(folder);
    GrantAuthenticatedUserPermissionsOnDirectory(folder);
}

void GrantAuthenticatedUserPermissionsOnDirectory(const std::wstring& folder, const FolderSecurityCalls& calls)
{
    // Applied on a handle to the folder itself: a name would be resolved again by every call.
    Common::UniqueFileHandle handle =
        OpenNoFollow(WithoutTrailingSeparator(folder), READ_CONTROL | WRITE_DAC,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, OpenAs::Folder);
    if (!handle) {
        Common::ReportSystemError(kGrantFunction, GetLastError(), kGrantOperation);
        return;
    }
    if (LinkKindOf(handle.Get(), folder) != LinkKind::None) {
        Common::ReportError(kGrantFunction, Common::AccessDenied, L"%s is a link; access not granted",
                            folder.c_str());
        return;
    }

    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptorRaw = nullptr;
    DWORD rc = calls.getSecurityInfo(handle.Get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     &current, nullptr, &descriptorRaw);
    Common::UniqueHlocal descriptor(descriptorRaw);
    if (rc != ERROR_SUCCESS) {
        Common::ReportSystemError(kGrantFunction, rc, kGrantOperation);
        return;
    }

    Common::UniqueHlocal sid(LocalAlloc(LMEM_FIXED, SECURITY_MAX_SID_SIZE));
    if (!sid) {
        Common::ReportSystemError(kGrantFunction, GetLastError(), kGrantOperation);
        return;
    }
    DWORD sidSize = SECURITY_MAX_SID_SIZE;
    if (!CreateWellKnownSid(WinAuthenticatedUserSid, nullptr, sid.Get(), &sidSize)) {
        Common::ReportSystemError(kGrantFunction, GetLastError(), kGrantOperation);
        return;
    }

    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.pMultipleTrustee = nullptr;
    access.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = static_cast<LPWSTR>(sid.Get());

    PACL mergedRaw = nullptr;
    rc = calls.setEntriesInAcl(1, &access, current, &mergedRaw);
    Common::UniqueHlocal merged(mergedRaw);
    if (rc != ERROR_SUCCESS) {
        Common::ReportSystemError(kGrantFunction, rc, kGrantOperation);
        return;
    }
    rc = calls.setSecurityInfo(handle.Get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, mergedRaw,
                               nullptr);
    if (rc != ERROR_SUCCESS)
        Common::ReportSystemError(kGrantFunction, rc, kGrantOperation);
}
