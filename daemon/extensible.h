#pragma once

#include "common/report.h"
#include "daemon/frameworkids.h"
#include "daemon/iextensible.h"
#include "daemon/interfaceprovider.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <map>

namespace Common {

// Order of the interface registry: the first 8 bytes as an unsigned 64-bit little-endian
// number, then the last 8 bytes the same way.
struct GuidLess {
    bool operator()(const ::GUID& a, const ::GUID& b) const
    {
        uint64_t a0 = Half(a, 0), b0 = Half(b, 0);
        if (a0 != b0)
            return a0 < b0;
        return Half(a, 8) < Half(b, 8);
    }

private:
    static uint64_t Half(const ::GUID& g, size_t offset)
    {
        unsigned char bytes[8];
        std::memcpy(bytes, reinterpret_cast<const unsigned char*>(&g) + offset, 8);
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | bytes[i];
        return value;
    }
};

// The qualified name of CExtensible<T>::RegisterInterfaceBase as the reporter prints it;
// specialised next to each instantiation.
template <class T>
struct ExtensibleTraits;

// Implements slots 0 and 1 of the interface T (which derives from IInterfaceProvider) over
// a registry of interfaces by id, and carries the Daemon::IExtensible base. Registers T
// itself under the framework's base interface id.
template <class T>
class CExtensible : public T, public Daemon::IExtensible {
public:
    // See IInterfaceProvider: the object belongs to its maker, nothing is destroyed.
    void* Destroy(unsigned int) override { return static_cast<T*>(this); }

    void* FindInterface(const ::GUID& interfaceId) override
    {
        auto it = m_interfaces.find(interfaceId);
        return it != m_interfaces.end() ? it->second : nullptr;
    }

protected:
    CExtensible() { RegisterInterfaceBase(Daemon::kBaseInterfaceId, static_cast<T*>(this)); }
    ~CExtensible() = default;
    CExtensible(const CExtensible&) = delete;
    CExtensible& operator=(const CExtensible&) = delete;

    // Inserts or overwrites the entry for the id. 0, or 4 (reported) when the entry cannot
    // be added; the registry is then unchanged.
    int RegisterInterfaceBase(const ::GUID& interfaceId, void* pointer)
    {
        try {
            m_interfaces[interfaceId] = pointer;
            return NoError;
        } catch (const std::exception& e) {
            return ReportError(ExtensibleTraits<T>::kRegisterInterfaceBase, StlException, L"STL exception: %S",
                               e.what());
        }
    }

private:
    std::map<::GUID, void*, GuidLess> m_interfaces;
};

} // namespace Common
