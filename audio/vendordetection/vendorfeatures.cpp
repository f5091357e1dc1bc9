#include "audio/vendordetection/vendorfeatures.h"

#include <algorithm>

namespace VendorDetection {

bool VendorFeatures::Has(int16_t feature) const
{
    return std::find(features.begin(), features.end(), feature) != features.end();
}

VendorFeatures GetVendorFeatures(VendorCode code)
{
    static const std::vector<VendorFeatures> table = {
        {1, {0, 1, 3}}, {2, {0, 1}},     {3, {0, 1}},  {4, {1, 3, 2}}, {5, {1, 3, 2}},
        {6, {0, 1, 3}}, {7, {1, 3}},     {8, {1, 3}},  {9, {0, 1, 3}}, {10, {1, 3}},
        {11, {1, 3}},   {12, {1, 3}},    {13, {1, 3}}, {14, {1}},      {15, {1, 3}},
        {16, {1, 3}},   {17, {1, 3}},    {18, {1, 3}}, {19, {0, 1}},
    };
    for (const VendorFeatures& row : table) {
        if (row.vendorCode == code)
            return row;
    }
    return {};
}

} // namespace VendorDetection
