#pragma once

#include <windows.h>

#include <objbase.h>
#include <winsvc.h>

#include <utility>

namespace Common {

// Move-only owner of one platform handle: Close is called once for a value that is not
// Invalid. Handles whose invalid value is null and those whose invalid value is
// INVALID_HANDLE_VALUE are different types.
template <typename T, auto Close, auto Invalid>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) : m_value(value) {}
    UniqueResource(UniqueResource&& other) noexcept : m_value(std::exchange(other.m_value, Invalid())) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.m_value, Invalid()));
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { Reset(); }

    T Get() const { return m_value; }
    bool IsValid() const { return m_value != Invalid(); }
    explicit operator bool() const { return IsValid(); }
    // Frees what was held and hands out the address to fill.
    T* Put()
    {
        Reset();
        return &m_value;
    }
    T Release() { return std::exchange(m_value, Invalid()); }
    void Reset(T value = Invalid())
    {
        T old = std::exchange(m_value, value);
        if (old != Invalid())
            Close(old);
    }

private:
    T m_value = Invalid();
};

namespace Detail {
inline HANDLE NullHandle() { return nullptr; }
inline HANDLE InvalidHandleValue() { return INVALID_HANDLE_VALUE; }
inline void CloseHandleValue(HANDLE h) { ::CloseHandle(h); }
inline HKEY NullKey() { return nullptr; }
inline void CloseKey(HKEY k) { ::RegCloseKey(k); }
inline SC_HANDLE NullService() { return nullptr; }
inline void CloseService(SC_HANDLE h) { ::CloseServiceHandle(h); }
inline HMODULE NullModule() { return nullptr; }
inline void FreeLibraryHandle(HMODULE m) { ::FreeLibrary(m); }
inline wchar_t* NullText() { return nullptr; }
inline void FreeCoTaskMemText(wchar_t* p) { ::CoTaskMemFree(p); }
inline HLOCAL NullLocal() { return nullptr; }
inline void FreeLocal(HLOCAL p) { ::LocalFree(p); }
} // namespace Detail

// Kernel handles whose invalid value is null: events, threads, processes, mutexes.
using UniqueHandle = UniqueResource<HANDLE, Detail::CloseHandleValue, Detail::NullHandle>;
// File handles (CreateFileW), whose invalid value is INVALID_HANDLE_VALUE.
using UniqueFileHandle = UniqueResource<HANDLE, Detail::CloseHandleValue, Detail::InvalidHandleValue>;
using UniqueHkey = UniqueResource<HKEY, Detail::CloseKey, Detail::NullKey>;
using UniqueScHandle = UniqueResource<SC_HANDLE, Detail::CloseService, Detail::NullService>;
using UniqueHmodule = UniqueResource<HMODULE, Detail::FreeLibraryHandle, Detail::NullModule>;
using UniqueCoTaskMemString = UniqueResource<wchar_t*, Detail::FreeCoTaskMemText, Detail::NullText>;
using UniqueHlocal = UniqueResource<HLOCAL, Detail::FreeLocal, Detail::NullLocal>;

} // namespace Common
