#pragma once

#include <string>

namespace Rerezud {

// Whether a product id from the product-information library may name the companion app's
// package and a folder: 3 to 50 characters of ASCII letters, digits, "." and "-" (the
// characters of a package name), neither beginning nor ending with a dot. Anything else
// could name another app ("!" or "_" would redirect the app id) or leave its folder
// ("\", "..").
bool IsSafeProductId(const std::wstring& productId);

} // namespace Rerezud
