#pragma once

#include <unknwn.h>

#include <utility>

namespace Common {

// Move-only owner of one COM reference. Put() releases what it held before handing out
// the address to fill; Detach() gives the reference away.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller owns.
    static ComPtr Attach(T* p)
    {
        ComPtr c;
        c.m_p = p;
        return c;
    }
    // Adds a reference of its own.
    static ComPtr Copy(T* p)
    {
        if (p != nullptr)
            p->AddRef();
        return Attach(p);
    }
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.m_p, nullptr));
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { Reset(); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    T** Put()
    {
        Reset();
        return &m_p;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    T* Detach() { return std::exchange(m_p, nullptr); }
    void Reset(T* p = nullptr)
    {
        T* old = std::exchange(m_p, p);
        if (old != nullptr)
            old->Release();
    }

    template <typename U>
    HRESULT As(ComPtr<U>& out) const
    {
        return m_p != nullptr ? m_p->QueryInterface(__uuidof(U), out.PutVoid()) : E_POINTER;
    }

private:
    T* m_p = nullptr;
};

} // namespace Common
