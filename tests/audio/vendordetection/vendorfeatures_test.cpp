#include "audio/vendordetection/vendorfeatures.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;
using VendorDetection::GetVendorFeatures;

TEST(VendorFeatures, RowsKeepTheirOrderAndUnknownCodesGiveNothing)
{
    VendorDetection::VendorFeatures features = GetVendorFeatures(4);
    EXPECT_EQ(4, features.vendorCode);
    EXPECT_THAT(features.features, ElementsAre(1, 3, 2));
    EXPECT_TRUE(features.Has(VendorDetection::kFeat_PresetsEnforced));
    EXPECT_FALSE(features.Has(VendorDetection::kFeat_CaptureEndpoints));

    features = GetVendorFeatures(14);
    EXPECT_EQ(14, features.vendorCode);
    EXPECT_THAT(features.features, ElementsAre(1));
    features = GetVendorFeatures(19);
    EXPECT_EQ(19, features.vendorCode);
    EXPECT_THAT(features.features, ElementsAre(0, 1));

    for (VendorDetection::VendorCode code : {0, 20, 0xFFFF}) {
        features = GetVendorFeatures(code);
        EXPECT_EQ(0, features.vendorCode) << code;
        EXPECT_THAT(features.features, IsEmpty()) << code;
    }
}

TEST(VendorFeatures, EveryRecognisedCodeHasARowOfItsOwn)
{
    for (VendorDetection::VendorCode code = 1; code <= 19; ++code) {
        VendorDetection::VendorFeatures features = GetVendorFeatures(code);
        EXPECT_EQ(code, features.vendorCode);
        EXPECT_THAT(features.features, testing::Not(IsEmpty())) << code;
    }
}
