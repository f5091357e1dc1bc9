#pragma once

#include <objbase.h>

// Balances one CoInitialize on the thread that made it: given that call's result, calls
// CoUninitialize at scope end exactly when the result is not negative (S_OK and S_FALSE
// both took a reference; RPC_E_CHANGED_MODE and other failures did not).
//     ComInitGuard com(CoInitialize(nullptr));
class ComInitGuard {
public:
    explicit ComInitGuard(HRESULT initResult) noexcept : m_result(initResult) {}
    ~ComInitGuard()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComInitGuard(const ComInitGuard&) = delete;
    ComInitGuard& operator=(const ComInitGuard&) = delete;

    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};
