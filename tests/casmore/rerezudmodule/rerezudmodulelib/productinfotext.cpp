#include "tests/casmore/rerezudmodule/rerezudmodulelib/productinfotext.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace RzTest {

void WriteProductInfoText(const std::wstring& text)
{
    const std::wstring folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    const std::wstring file = folder + L"ProductInfo.txt";

    std::string bytes(text.size() * 3, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);

    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << GetLastError();
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(ok && written == bytes.size());
}

} // namespace RzTest
