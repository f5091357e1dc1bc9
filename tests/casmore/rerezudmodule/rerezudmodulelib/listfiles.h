#pragma once

#include <optional>
#include <string>

namespace RzTest {

// The file's bytes, or nothing when it cannot be read (missing, a folder...).
std::optional<std::string> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);

// Gives the test C:\ProgramData\Quellan\ to itself: what was there is moved aside for the
// test's lifetime and put back afterwards, also after a run that died half-way.
class DataFolderGuard {
public:
    DataFolderGuard();
    ~DataFolderGuard();
    DataFolderGuard(const DataFolderGuard&) = delete;
    DataFolderGuard& operator=(const DataFolderGuard&) = delete;

    // ProgramData + "\Quellan\" as the platform gives it.
    const std::wstring& Folder() const { return m_folder; }

private:
    std::wstring m_folder;
    std::wstring m_saved;
};

} // namespace RzTest
