#include "audio/vendordetection/brands.h"

namespace VendorDetection {
namespace {

struct Brand {
    VendorCode code;
    const wchar_t* name;
};

constexpr Brand kBrands[] = {
    {1, L"Pextra"},
    {2, L"Cindrel"},
    {3, L"Bolvane"},
    {4, L"Dortune"},
    {5, L"DortuneGaming"},
    {6, L"Farvosh"},
    {7, L"Elmarsk"},
    {8, L"ElmarskGeneric"},
    {9, L"Grelvix"},
    {10, L"Haltrin"},
    {11, L"HaltrinGaming"},
    {12, L"Jostrel"},
    {13, L"Izmora"},
    {14, L"Lumtera"},
    {15, L"Kavrine"},
    {16, L"Morquist"},
    {17, L"MorquistGaming"},
    {18, L"Osmarine"},
    {19, L"Nubrek"},
};

} // namespace

VendorCode VendorCodeOfBrand(const std::wstring& brand)
{
    if (brand.empty())
        return 0;
    // Ordinal: brands are identifiers, so no locale may fold them differently.
    for (const Brand& row : kBrands) {
        if (CompareStringOrdinal(brand.c_str(), static_cast<int>(brand.size()), row.name, -1, TRUE) == CSTR_EQUAL)
            return row.code;
    }
    return 0;
}

} // namespace VendorDetection
