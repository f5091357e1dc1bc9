#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Rerezud {

// The USB devices with built-in profiles, as an id list ("|"-separated tokens).
inline constexpr const wchar_t* kProfileTriggerList = L"VID_2F5A&PID_0139";

// The "QSX" resources of a trigger token, in the order they are imported; empty for a
// token without profiles.
std::vector<int32_t> GetProfileResourceIds(const std::wstring& token);

// Writes the "QSX" resource of this library into fileName (a bare name) in the profile
// folder, the temporary folder's "<product id>\QSX", creating missing levels, and returns
// the file's full path. Throws std::filesystem::filesystem_error when the folder cannot be
// made. A missing resource gives an empty file; a file that cannot be opened or written
// is not reported here (the import of it then fails). Empty (reported) when the product
// id is no safe folder name, or when a level below the temporary folder or the file is a
// link: the temporary folder is open to other users, and a planted link would send the
// write elsewhere.
std::filesystem::path ExtractProfileResource(int resourceId, const wchar_t* fileName);

} // namespace Rerezud
