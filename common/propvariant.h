#pragma once

#include <propidl.h>

namespace Common {

// Owner of one PROPVARIANT: empty (VT_EMPTY) when made, cleared when destroyed, and
// cleared again before Put() hands out its address for reuse.
class UniquePropVariant {
public:
    UniquePropVariant() { PropVariantInit(&m_value); }
    ~UniquePropVariant() { PropVariantClear(&m_value); }
    UniquePropVariant(const UniquePropVariant&) = delete;
    UniquePropVariant& operator=(const UniquePropVariant&) = delete;

    PROPVARIANT* Put()
    {
        PropVariantClear(&m_value);
        return &m_value;
    }
    void Reset() { PropVariantClear(&m_value); }
    const PROPVARIANT& Get() const { return m_value; }
    PROPVARIANT* operator&() = delete;
    PROPVARIANT* Address() { return &m_value; }
    VARTYPE Type() const { return m_value.vt; }

private:
    PROPVARIANT m_value;
};

} // namespace Common
