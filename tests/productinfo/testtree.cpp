#include "tests/productinfo/testtree.h"

#include "common/format.h"
#include "common/uniqueresource.h"
#include "tests/productinfo/removetree.h"
#include "tests/support/programfolder.h"
#include "tests/support/waits.h"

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

constexpr wchar_t kPrefix[] = L"rzpi-";

bool StartOf(HANDLE process, uint64_t& start)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return false;
    start = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return true;
}

uint64_t ThisProcessStart()
{
    static const uint64_t start = [] {
        uint64_t s = 0;
        EXPECT_TRUE(StartOf(GetCurrentProcess(), s)) << GetLastError();
        return s;
    }();
    return start;
}

// The owner that a tree's folder name gives; false for a name of another form.
bool ParseOwner(const std::wstring& name, DWORD& processId, uint64_t& processStart)
{
    if (name.rfind(kPrefix, 0) != 0)
        return false;
    const wchar_t* p = name.c_str() + std::wcslen(kPrefix);
    wchar_t* end = nullptr;
    processId = std::wcstoul(p, &end, 10);
    if (end == p || *end != L'-')
        return false;
    p = end + 1;
    processStart = std::wcstoull(p, &end, 16);
    return end - p == 16 && *end == L'-';
}

// Whether the process that a tree names still runs: one of that id and start time that
// has not ended. A process that cannot be looked at counts as running.
bool OwnerRuns(DWORD processId, uint64_t processStart)
{
    Common::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId));
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;  // no process has that id
    uint64_t start = 0;
    if (!StartOf(process.Get(), start))
        return true;
    return start == processStart && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// Held by every cleaner of other processes' trees, in every test process: two cleaners
// removing one tree at once would each find its entries vanish under them.
class CleanerLock {
public:
    CleanerLock() : m_mutex(CreateMutexW(nullptr, FALSE, L"Local\\RzTestTreeCleaner"))
    {
        EXPECT_TRUE(m_mutex) << "cannot make the cleaners' lock: " << GetLastError();
        if (!m_mutex)
            return;
        // Abandoned: a cleaner was killed while it held the lock, which is now this one's.
        const DWORD waited = WaitForSingleObject(m_mutex.Get(), kHangMs);
        m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        EXPECT_TRUE(m_held) << "another cleaner has held the lock for " << kHangMs / 1000 << " s";
    }
    ~CleanerLock()
    {
        if (m_held)
            ReleaseMutex(m_mutex.Get());
    }
    CleanerLock(const CleanerLock&) = delete;
    CleanerLock& operator=(const CleanerLock&) = delete;

    bool Held() const { return m_held; }

private:
    Common::UniqueHandle m_mutex;
    bool m_held = false;
};

void RemoveTreesOfEndedProcesses(const std::wstring& temp)
{
    const CleanerLock lock;
    if (!lock.Held())
        return;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((temp + kPrefix + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        DWORD processId = 0;
        uint64_t processStart = 0;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            ParseOwner(entry.cFileName, processId, processStart) && !OwnerRuns(processId, processStart))
            RemoveTree(temp + entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

} // namespace

std::wstring TreeName(unsigned long processId, uint64_t processStart, int n)
{
    wchar_t name[64];
    Common::FormatBounded(name, 64, L"%s%lu-%016llX-%d", kPrefix, processId,
                          static_cast<unsigned long long>(processStart), n);
    return name;
}

TestTree::TestTree()
{
    wchar_t buffer[MAX_PATH];
    const std::wstring temp(buffer, GetTempPathW(MAX_PATH, buffer));
    RemoveTreesOfEndedProcesses(temp);
    m_root = temp + TreeName(GetCurrentProcessId(), ThisProcessStart(), g_treeCount++);
    EXPECT_TRUE(CreateDirectoryW(m_root.c_str(), nullptr)) << "cannot create the tree: " << GetLastError();
}

TestTree::~TestTree()
{
    RemoveTree(m_root);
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
