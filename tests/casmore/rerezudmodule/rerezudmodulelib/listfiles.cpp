#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace RzTest {
namespace {

std::wstring Trimmed(const std::wstring& folder)
{
    return folder.substr(0, folder.size() - 1);
}

} // namespace

std::optional<std::string> ReadBytes(const std::wstring& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::wstring& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

DataFolderGuard::DataFolderGuard()
{
    wchar_t* programData = nullptr;
    SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData);
    m_folder = std::wstring(programData) + L"\\Quellan\\";
    CoTaskMemFree(programData);
    m_saved = Trimmed(m_folder) + L".rz-saved";
    std::error_code ec;
    if (Exists(m_saved))
        std::filesystem::remove_all(m_folder, ec);  // left by a run that died; the saved one is the original
    else if (Exists(m_folder))
        std::filesystem::rename(Trimmed(m_folder), m_saved, ec);
    EXPECT_FALSE(Exists(m_folder)) << "the data folder is still there";
}

DataFolderGuard::~DataFolderGuard()
{
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
    EXPECT_FALSE(Exists(m_folder)) << "the test's data folder is still there";
    if (Exists(m_saved))
        std::filesystem::rename(m_saved, Trimmed(m_folder), ec);
    EXPECT_FALSE(Exists(m_saved)) << "the data folder was not put back";
}

ListRetry ShortRetry(ListRetry::SleepFunction pause)
{
    auto now = std::make_shared<uint64_t>(0);
    ListRetry retry;
    retry.copyWaitMs = 2;
    retry.copyPauseMs = 1;
    retry.moveWaitMs = 20;
    retry.movePauseMs = 10;
    retry.sleep = [now, pause = std::move(pause)](uint32_t milliseconds) {
        pause(milliseconds);
        *now += milliseconds;
    };
    retry.clock = [now] { return *now; };
    return retry;
}

} // namespace RzTest
