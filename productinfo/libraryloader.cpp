#include "productinfo/libraryloader.h"

#include "audio/endpoints/currentmodule.h"
#include "common/processshutdown.h"
#include "common/uniqueresource.h"
#include "productinfo/findfileupward.h"

#include <atomic>
#include <mutex>
#include <new>

namespace Torvane {
namespace {

constexpr DWORD kModulePathSize = MAX_PATH;
// The library's own folder and the system folder: a library found beside a service must
// not pull its imports from wherever the process happens to look.
constexpr DWORD kSafeLoadFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

std::atomic<LoadLibraryExFunction> g_loadLibraryEx{&LoadLibraryExW};

} // namespace

HMODULE LoadLibraryByFullPath(const wchar_t* fullPath)
{
    const LoadLibraryExFunction load = g_loadLibraryEx.load();
    HMODULE module = load(fullPath, nullptr, kSafeLoadFlags);
    // A system without the search flags refuses them; any other failure (a missing import
    // included) must not widen the search.
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)
        module = load(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

LoadLibraryExFunction SetLoadLibraryExFunction(LoadLibraryExFunction load)
{
    return g_loadLibraryEx.exchange(load != nullptr ? load : &LoadLibraryExW);
}

CLibraryLoader::~CLibraryLoader()
{
    // At process exit the platform unloads them; some may have been detached already.
    if (Common::IsProcessEnding())
        return;
    for (auto& entry : m_cache)
        FreeLibrary(entry.second);
}

CLibraryLoader& CLibraryLoader::Instance()
{
    static CLibraryLoader loader;
    return loader;
}

HMODULE CLibraryLoader::LoadBesideModule(const wchar_t* fileName)
{
    wchar_t path[kModulePathSize];
    const DWORD length = GetModuleFileNameW(GetCurrentModule(), path, kModulePathSize);
    // A cut path names another folder: searching from there would be wrong.
    if (length == 0 || length >= kModulePathSize)
        return nullptr;
    try {
        return LoadFromDirectoryUpward(fileName, std::wstring(path, length));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HMODULE CLibraryLoader::LoadFromDirectoryUpward(const wchar_t* fileName, const std::wstring& modulePath)
{
    if (fileName == nullptr)
        return nullptr;
    try {
        // The folder keeps its final separator, so that a volume root stays a root (C:\).
        const size_t separator = modulePath.find_last_of(L"\\/");
        if (separator == std::wstring::npos)
            return nullptr;
        const std::wstring found = FindFileUpward(modulePath.substr(0, separator + 1), fileName);
        if (found.empty())
            return nullptr;

        std::lock_guard<Common::CCriticalSection> lock(m_section);
        auto cached = m_cache.find(found);
        if (cached != m_cache.end())
            return cached->second;
        Common::UniqueHmodule module(LoadLibraryByFullPath(found.c_str()));
        if (!module)
            return nullptr;
        m_cache.emplace(found, module.Get());  // on bad_alloc the owner frees the library
        return module.Release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace Torvane
