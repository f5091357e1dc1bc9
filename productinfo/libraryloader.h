#pragma once

#include "common/criticalsection.h"

#include <windows.h>

#include <string>
#include <unordered_map>

namespace Torvane {

// Loads a library by its full path; its own imports are looked for only in its folder and
// the system folder. Where the system does not know that search (Windows 7 without its
// loader update refuses it as an invalid parameter), the same path is loaded with the
// older altered search, which looks in the library's folder first. Null on failure
// (GetLastError tells why).
HMODULE LoadLibraryByFullPath(const wchar_t* fullPath);

// What LoadLibraryByFullPath calls: LoadLibraryExW, unless a test put its own in place.
using LoadLibraryExFunction = HMODULE(WINAPI*)(const wchar_t* fileName, HANDLE file, DWORD flags);
// Puts load in place of LoadLibraryExW (null: LoadLibraryExW again) and returns the one it
// replaced. For tests; not to be called while a load may be running.
LoadLibraryExFunction SetLoadLibraryExFunction(LoadLibraryExFunction load);

// Finds a library by file name in this library's folder or the nearest folder above it,
// loads it once per full path and keeps it loaded until the loader is destroyed, which
// frees every library it loaded (at process exit it leaves them to the platform). A
// library is loaded by LoadLibraryByFullPath: its own imports are looked for in its folder
// and the system folder, never in the current directory, the program's folder or PATH
// first. Any thread; the search on disk runs outside the lock, the cache is read and
// written under it.
class CLibraryLoader {
public:
    CLibraryLoader() = default;
    ~CLibraryLoader();
    CLibraryLoader(const CLibraryLoader&) = delete;
    CLibraryLoader& operator=(const CLibraryLoader&) = delete;

    // The process's loader, created on first use and destroyed when this library unloads.
    static CLibraryLoader& Instance();

    // Searches upward from the folder of the module that holds this code. Null when that
    // module's path cannot be read, nothing is found or the load fails; reports nothing.
    HMODULE LoadBesideModule(const wchar_t* fileName);
    // Searches upward from the folder of modulePath (a full path of a file). Null when
    // nothing is found or the load fails, in which case the next call searches again.
    HMODULE LoadFromDirectoryUpward(const wchar_t* fileName, const std::wstring& modulePath);

private:
    Common::CCriticalSection m_section;
    std::unordered_map<std::wstring, HMODULE> m_cache;  // full path as found -> handle
};

} // namespace Torvane
