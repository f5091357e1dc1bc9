/*
 * Builds, copies, compares and prints owned PROPVARIANTs, and orders property keys. The factories
 * fill in a fresh VT_EMPTY value, setting vt together with the union member it selects; ToString
 * and operator== later switch on that same vt. Texts live in COM task memory, because
 * PropVariantClear in the destructor frees them from there.
 */
#include "tests/fakes/audio/value.h"

#include "common/guid.h"

#include <cstring>
#include <vector>

namespace FakeAudio {

Value::Value() { PropVariantInit(&m_value); }

Value::Value(const PROPVARIANT& v)
{
    PropVariantInit(&m_value);
    PropVariantCopy(&m_value, &v);
}

Value::Value(const Value& other) : Value(other.m_value) {}

Value& Value::operator=(const Value& other)
{
    // Without this check, self-assignment would clear the text before copying it.
    if (this != &other) {
        PropVariantClear(&m_value);
        PropVariantCopy(&m_value, &other.m_value);
    }
    return *this;
}

Value::~Value() { PropVariantClear(&m_value); }

Value Value::UInt(ULONG v)
{
    // The class has no move constructor, so returning r is either elided or a deep copy; r's
    // destructor cannot free what the caller receives.
    Value r;
    r.m_value.vt = VT_UI4;
    r.m_value.ulVal = v;
    return r;
}

Value Value::UShort(USHORT v)
{
    Value r;
    r.m_value.vt = VT_UI2;
    r.m_value.uiVal = v;
    return r;
}

Value Value::Int(LONG v)
{
    Value r;
    r.m_value.vt = VT_I4;
    r.m_value.lVal = v;
    return r;
}

Value Value::Bool(bool v)
{
    Value r;
    r.m_value.vt = VT_BOOL;
    r.m_value.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}

wchar_t* CoTaskMemCopy(const wchar_t* text)
{
    // Counts the terminator: "abc" takes (3 + 1) * 2 = 8 bytes. The text must not be null, which
    // Text checks before it calls.
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (copy != nullptr)
        memcpy(copy, text, bytes);
    return copy;
}

Value Value::Text(const wchar_t* text)
{
    Value r;
    r.m_value.vt = VT_LPWSTR;
    r.m_value.pwszVal = text != nullptr ? CoTaskMemCopy(text) : nullptr;
    return r;
}

Value Value::TextVector(std::initializer_list<const wchar_t*> texts)
{
    Value r;
    r.m_value.vt = VT_VECTOR | VT_LPWSTR;
    r.m_value.calpwstr.cElems = static_cast<ULONG>(texts.size());
    // The extra slot keeps the request above zero bytes for an empty list; cElems does not count
    // it. Array and texts are separate allocations, as PropVariantClear expects.
    r.m_value.calpwstr.pElems = static_cast<LPWSTR*>(CoTaskMemAlloc(sizeof(LPWSTR) * (texts.size() + 1)));
    ULONG i = 0;
    for (const wchar_t* t : texts)
        r.m_value.calpwstr.pElems[i++] = CoTaskMemCopy(t);
    return r;
}

std::wstring Value::ToString() const
{
    switch (m_value.vt) {
    case VT_EMPTY:
        return L"empty";
    case VT_UI4:
        return L"ui4 " + std::to_wstring(m_value.ulVal);
    case VT_UI2:
        return L"ui2 " + std::to_wstring(m_value.uiVal);
    case VT_I4:
        return L"i4 " + std::to_wstring(m_value.lVal);
    case VT_BOOL:
        // A VARIANT_BOOL is true as -1, so a stored 1 prints as "bool other" instead of passing
        // for true.
        return m_value.boolVal == VARIANT_TRUE ? L"bool true"
                                               : (m_value.boolVal == VARIANT_FALSE ? L"bool false" : L"bool other");
    case VT_LPWSTR:
        return m_value.pwszVal != nullptr ? L"text \"" + std::wstring(m_value.pwszVal) + L"\"" : L"text null";
    case VT_VECTOR | VT_LPWSTR: {
        std::wstring s = L"texts [";
        for (ULONG i = 0; i < m_value.calpwstr.cElems; ++i) {
            if (i > 0)
                s += L", ";
            const wchar_t* e = m_value.calpwstr.pElems[i];
            s += e != nullptr ? L"\"" + std::wstring(e) + L"\"" : L"null";
        }
        return s + L"]";
    }
    default:
        return L"vt " + std::to_wstring(m_value.vt);
    }
}

namespace {

bool SameText(const wchar_t* a, const wchar_t* b)
{
    // Null equals only null, so a null text and an empty one differ.
    return a == nullptr || b == nullptr ? a == b : wcscmp(a, b) == 0;
}

} // namespace

bool Value::operator==(const Value& other) const
{
    const PROPVARIANT& a = m_value;
    const PROPVARIANT& b = other.m_value;
    // The type counts as much as the number: UInt(3) and Int(3) are unequal.
    if (a.vt != b.vt)
        return false;
    switch (a.vt) {
    case VT_EMPTY:
        return true;
    case VT_LPWSTR:
        return SameText(a.pwszVal, b.pwszVal);
    case VT_VECTOR | VT_LPWSTR:
        if (a.calpwstr.cElems != b.calpwstr.cElems)
            return false;
        for (ULONG i = 0; i < a.calpwstr.cElems; ++i)
            if (!SameText(a.calpwstr.pElems[i], b.calpwstr.pElems[i]))
                return false;
        return true;
    // PropVariantInit zeroes the whole structure, so in values made by the factories the bytes
    // beyond a 2 or 4 byte scalar are zero and cannot upset this comparison.
    default:
        // Scalars: the 8 bytes of the value union.
        return memcmp(&a.hVal, &b.hVal, sizeof(a.hVal)) == 0;
    }
}

std::wstring KeyText(const PROPERTYKEY& key)
{
    wchar_t text[Common::GUID::kTextSize] = L"";
    Common::GUID::ToString(key.fmtid, text, Common::GUID::kTextSize);
    return std::wstring(text) + L"," + std::to_wstring(key.pid);
}

bool KeyLess::operator()(const PROPERTYKEY& a, const PROPERTYKEY& b) const
{
    // This is byte order in memory, not the order of the GUID texts: a Data1 of 0x100 is stored as
    // 00 01 00 00 and sorts before 0x1, stored as 01 00 00 00. It serves as a consistent order for
    // lookups; pid decides between equal fmtids.
    int c = memcmp(&a.fmtid, &b.fmtid, sizeof(GUID));
    return c != 0 ? c < 0 : a.pid < b.pid;
}

bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b)
{
    return a.pid == b.pid && memcmp(&a.fmtid, &b.fmtid, sizeof(GUID)) == 0;
}

} // namespace FakeAudio
