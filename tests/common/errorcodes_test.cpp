#include "common/errorcodes.h"

#include <gtest/gtest.h>

#include <string>

TEST(ErrorCodeText, EveryCodeHasItsText)
{
    const struct {
        int code;
        const wchar_t* text;
    } cases[] = {
        {0, L"no error"},
        {1, L"out of memory"},
        {2, L"unknown system error"},
        {3, L"error in a third party framework"},
        {4, L"STL exception"},
        {5, L"cannot open resource"},
        {6, L"cannot read resource"},
        {7, L"cannot write to resource"},
        {8, L"access denied"},
        {9, L"the operation timed out"},
        {10, L"argument is out of bounds"},
        {11, L"invalid parameter"},
        {12, L"invalid operation in this context"},
        {13, L"resource or object already exists"},
        {14, L"resource or object not found"},
        {15, L"this feature is not supported"},
        {16, L"unavailable resource, function or feature"},
        {20, L"this feature has not been implemented yet"},
        {21, L"the code section should not be reached"},
        {22, L"generic error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.text), Common::ErrorCodeText(c.code)) << c.code;
}

TEST(ErrorCodeText, CodesOutsideTheTableAreUnknown)
{
    for (int code : {-1, 17, 18, 19, 23, 99, 0x7fffffff})
        EXPECT_EQ(std::wstring(L"deprecated or unknown error code"), Common::ErrorCodeText(code)) << code;
}
