#include "common/report.h"

#include "common/format.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

namespace {

// The system's own text, as FormatMessageW gives it.
std::wstring SystemText(HRESULT hr)
{
    wchar_t* block = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(hr), 0x0400, reinterpret_cast<wchar_t*>(&block), 0, nullptr);
    std::wstring text = n ? std::wstring(block, n) : L"";
    if (block)
        LocalFree(block);
    return text;
}

} // namespace

TEST(HResultText, SystemTextWithoutItsLineEnd)
{
    std::wstring raw = SystemText(E_ACCESSDENIED);
    ASSERT_FALSE(raw.empty());
    while (!raw.empty() && (raw.back() == L'\n' || raw.back() == L'\r'))
        raw.pop_back();
    EXPECT_EQ(raw, Common::HResultText(E_ACCESSDENIED));
}

TEST(HResultText, DispatchRangeWithoutSystemText)
{
    ASSERT_TRUE(SystemText(static_cast<HRESULT>(0x80040205)).empty());
    EXPECT_EQ(std::wstring(L"IDispatch error #5"), Common::HResultText(static_cast<HRESULT>(0x80040205)));
    EXPECT_EQ(std::wstring(L"IDispatch error #64511"), Common::HResultText(static_cast<HRESULT>(0x8004FDFF)));
}

TEST(HResultText, OtherValuesWithoutSystemText)
{
    ASSERT_TRUE(SystemText(static_cast<HRESULT>(0x80040200)).empty());
    EXPECT_EQ(std::wstring(L"Unknown error 0x80040200"), Common::HResultText(static_cast<HRESULT>(0x80040200)));
    EXPECT_EQ(std::wstring(L"Unknown error 0x8ABC0001"), Common::HResultText(static_cast<HRESULT>(0x8ABC0001)));
}

TEST(HResultText, InsertsAreCopiedUnchanged)
{
    // "%1 is not a valid Win32 application." keeps its insert as plain text.
    std::wstring text = Common::HResultText(HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT));
    EXPECT_NE(std::wstring::npos, text.find(L"%1")) << std::string(text.begin(), text.end());
}

TEST(HResultText, EachThreadKeepsItsOwnText)
{
    const wchar_t* mine = Common::HResultText(static_cast<HRESULT>(0x80040205));
    std::thread([] { Common::HResultText(static_cast<HRESULT>(0x80040200)); }).join();
    EXPECT_EQ(std::wstring(L"IDispatch error #5"), mine);
}
