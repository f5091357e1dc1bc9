#include "tests/productinfo/testtree.h"
#include "tests/support/programfolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <filesystem>
#include <fstream>

namespace RzTest {
namespace {

std::atomic<int> g_treeCount{0};

void MakeParent(const std::wstring& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
}

constexpr const wchar_t* kPrefix = L"rzpi-";

// Under Wine a library whose imports were missing stays mapped until the process ends, so
// its file cannot be removed by the test that loaded it. Trees of test processes that
// have ended are removed here instead; a process that no longer exists cannot be opened.
void RemoveTreesOfEndedProcesses(const std::wstring& temp)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temp, error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const DWORD pid = std::wcstoul(name.c_str() + std::wcslen(kPrefix), nullptr, 10);
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (process != nullptr)
            CloseHandle(process);
        else if (pid != 0 && GetLastError() == ERROR_INVALID_PARAMETER)
            std::filesystem::remove_all(entry.path(), error);
    }
}

} // namespace

TestTree::TestTree()
{
    wchar_t buffer[MAX_PATH];
    const std::wstring temp(buffer, GetTempPathW(MAX_PATH, buffer));
    RemoveTreesOfEndedProcesses(temp);
    m_root = temp + kPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(g_treeCount++);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
    EXPECT_TRUE(std::filesystem::create_directories(m_root));
}

TestTree::~TestTree()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::wstring TestTree::Path(const std::wstring& relative) const
{
    return relative.empty() ? m_root : m_root + L"\\" + relative;
}

std::wstring TestTree::MakeFolder(const std::wstring& relative) const
{
    const std::wstring path = Path(relative);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    EXPECT_FALSE(error) << "cannot create a test folder";
    return path;
}

std::wstring TestTree::CopyIn(const std::wstring& source, const std::wstring& relative) const
{
    const std::wstring path = Path(relative);
    MakeParent(path);
    EXPECT_TRUE(CopyFileW(source.c_str(), path.c_str(), FALSE)) << "copy failed: " << GetLastError();
    return path;
}

std::wstring TestTree::Write(const std::wstring& relative, const std::string& bytes) const
{
    const std::wstring path = Path(relative);
    MakeParent(path);
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    EXPECT_TRUE(out.good()) << "cannot write a test file";
    return path;
}

std::wstring BesideProgram(const std::wstring& name)
{
    return ProgramFolder() + name;
}

} // namespace RzTest
