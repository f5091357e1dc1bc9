#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/listretry.h"

#include <optional>
#include <string>

namespace RzTest {

// The file's bytes, or nothing when it cannot be read (missing, a folder...).
std::optional<std::string> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);

// Waits of a store's writes in a test: three attempts for the copy and for the move, the
// pauses (1 and 10 ms, as the store's own) given to pause in place of a sleep. Time
// passes on the waits' clock only in the pauses, by what each asked for.
ListRetry ShortRetry(ListRetry::SleepFunction pause = [](uint32_t) {});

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
