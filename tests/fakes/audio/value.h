#pragma once

#include <windows.h>

#include <propidl.h>

#include <initializer_list>
#include <string>

namespace FakeAudio {

// A property value held by the fake: an owned PROPVARIANT, copied deeply (PropVariantCopy).
class Value {
public:
    Value();  // VT_EMPTY
    explicit Value(const PROPVARIANT& v);
    Value(const Value& other);
    Value& operator=(const Value& other);
    ~Value();

    static Value Empty() { return Value(); }
    static Value UInt(ULONG v);       // VT_UI4
    static Value UShort(USHORT v);    // VT_UI2
    static Value Int(LONG v);         // VT_I4
    static Value Bool(bool v);        // VT_BOOL, VARIANT_TRUE or VARIANT_FALSE
    static Value Text(const wchar_t* text);  // VT_LPWSTR; null gives a VT_LPWSTR holding null
    static Value TextVector(std::initializer_list<const wchar_t*> texts);  // VT_VECTOR | VT_LPWSTR

    const PROPVARIANT& Get() const { return m_value; }
    VARTYPE Type() const { return m_value.vt; }
    // A short readable form: empty, ui4 3, text "abc", bool true, texts ["a", "b"], vt 18.
    std::wstring ToString() const;
    // Same type and content (texts compared exactly).
    bool operator==(const Value& other) const;

private:
    PROPVARIANT m_value;
};

// A copy of the text in COM task memory (CoTaskMemFree); null when out of memory.
wchar_t* CoTaskMemCopy(const wchar_t* text);

// "{FMTID},pid", the text of a property key in journal lines and problems.
std::wstring KeyText(const PROPERTYKEY& key);
struct KeyLess {
    bool operator()(const PROPERTYKEY& a, const PROPERTYKEY& b) const;
};
bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b);

} // namespace FakeAudio
