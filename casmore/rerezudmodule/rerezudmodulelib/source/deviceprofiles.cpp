#include "casmore/rerezudmodule/rerezudmodulelib/source/deviceprofiles.h"

#include "audio/endpoints/currentmodule.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/nofollowfile.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/productidcheck.h"
#include "common/errorcodes.h"
#include "common/report.h"
#include "common/uniqueresource.h"
#include "productinfo/productinfo.h"
#include "productinfo/productinfokeys.h"

#include <windows.h>

#include <map>

namespace Rerezud {

namespace {

constexpr const char* kFunction = "Rerezud::ExtractProfileResource";
constexpr const wchar_t* kResourceType = L"QSX";

bool RefuseLink(const std::wstring& path)
{
    Common::ReportError(kFunction, Common::AccessDenied, L"%s is a link; profile not written", path.c_str());
    return false;
}

// False (reported) when the folder is a link; a folder that cannot be opened is left to
// the file's own open.
bool IsPlainFolder(const std::filesystem::path& folder)
{
    Common::UniqueFileHandle handle =
        OpenNoFollow(folder.native(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     OPEN_EXISTING, OpenAs::Folder);
    if (handle && LinkKindOf(handle.Get(), folder.native()) != LinkKind::None)
        return RefuseLink(folder.native());
    return true;
}

// The resource's bytes in this library; empty when it cannot be had.
std::string_view ResourceBytes(int resourceId)
{
    const HMODULE module = GetCurrentModule();
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(resourceId), kResourceType);
    if (info == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(module, info);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        return {};
    return std::string_view(static_cast<const char*>(bytes), SizeofResource(module, info));
}

} // namespace

std::vector<int32_t> GetProfileResourceIds(const std::wstring& token)
{
    std::map<std::wstring, std::vector<int32_t>> table = {{kProfileTriggerList, {108, 109}}};
    return table[token];
}

std::filesystem::path ExtractProfileResource(int resourceId, const wchar_t* fileName)
{
    const std::wstring productId =
        Torvane::GetProductInfoEntry(Torvane::kProductIdKey, Torvane::kDefaultProductId).value;
    if (!IsSafeProductId(productId)) {
        Common::ReportError(kFunction, Common::InvalidParameter, L"product id \"%s\" is no folder name",
                            productId.c_str());
        return {};
    }
    const std::filesystem::path productFolder = std::filesystem::temp_directory_path() / productId;
    const std::filesystem::path folder = productFolder / L"QSX";
    // One level at a time: through a linked product folder not even "QSX" is created.
    std::filesystem::create_directories(productFolder);
    if (!IsPlainFolder(productFolder))
        return {};
    std::filesystem::create_directory(folder);
    if (!IsPlainFolder(folder))
        return {};

    const std::filesystem::path path = folder / fileName;
    // Opened without truncation, so that a link is refused before anything is written.
    Common::UniqueFileHandle file = OpenNoFollow(path.native(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ, OPEN_ALWAYS, OpenAs::File);
    if (!file)
        return path;
    if (LinkKindOf(file.Get(), path.native()) != LinkKind::None) {
        RefuseLink(path.native());
        return {};
    }
    const std::string_view bytes = ResourceBytes(resourceId);
    DWORD written = 0;
    if (SetEndOfFile(file.Get()) && !bytes.empty())
        WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return path;
}

} // namespace Rerezud
