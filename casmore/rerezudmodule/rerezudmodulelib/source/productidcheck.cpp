#include "casmore/rerezudmodule/rerezudmodulelib/source/productidcheck.h"

namespace Rerezud {

namespace {

constexpr size_t kMinLength = 3;
constexpr size_t kMaxLength = 50;

bool IsPackageNameCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'-';
}

} // namespace

bool IsSafeProductId(const std::wstring& productId)
{
    if (productId.size() < kMinLength || productId.size() > kMaxLength)
        return false;
    if (productId.front() == L'.' || productId.back() == L'.')
        return false;
    for (wchar_t c : productId) {
        if (!IsPackageNameCharacter(c))
            return false;
    }
    return true;
}

} // namespace Rerezud
