#pragma once

#include <windows.h>

namespace Rerezud {

// Initialises the Windows Runtime on the calling thread for the guard's lifetime and
// uninitialises it at scope end only after a successful initialisation. The runtime's
// functions are looked up in combase.dll when needed, so the library still loads on
// systems without them (Windows 7); there the initialisation fails with E_NOTIMPL.
class RoInitGuard {
public:
    // multithreaded: RO_INIT_MULTITHREADED, otherwise single-threaded.
    explicit RoInitGuard(bool multithreaded);
    ~RoInitGuard();
    RoInitGuard(const RoInitGuard&) = delete;
    RoInitGuard& operator=(const RoInitGuard&) = delete;

    HRESULT Result() const { return m_result; }
    bool Succeeded() const { return SUCCEEDED(m_result); }

private:
    HRESULT m_result;
};

} // namespace Rerezud
