#pragma once

// The product's settings server as this client calls it. Both generations share these
// layouts; only the class id and the root interface id differ. Every position up to the
// last one used is declared, the unused ones as UnusedN, so that each operation sits in
// its slot (0 to 2 are IUnknown's). Interfaces returned through an out parameter carry a
// reference that the caller releases.

#include <oaidl.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

namespace Rerezud {

// {1B1BD559-95AA-4EF3-8CBD-88B858E4E09C}
inline constexpr CLSID CLSID_ZdsSettingsServerCurrent = {
    0x1b1bd559, 0x95aa, 0x4ef3, {0x8c, 0xbd, 0x88, 0xb8, 0x58, 0xe4, 0xe0, 0x9c}};
// {16C72853-A0DC-4E83-BAAF-6D4AFED6BD7E}
inline constexpr IID IID_IZdsSettingsServerCurrent = {
    0x16c72853, 0xa0dc, 0x4e83, {0xba, 0xaf, 0x6d, 0x4a, 0xfe, 0xd6, 0xbd, 0x7e}};
// {490664B6-7E14-4A4C-BDC0-57739E676418}
inline constexpr CLSID CLSID_ZdsSettingsServerLegacy = {
    0x490664b6, 0x7e14, 0x4a4c, {0xbd, 0xc0, 0x57, 0x73, 0x9e, 0x67, 0x64, 0x18}};
// {ADEB2F86-1113-4D83-BB4D-04C3EF55D609}
inline constexpr IID IID_IZdsSettingsServerLegacy = {
    0xadeb2f86, 0x1113, 0x4d83, {0xbb, 0x4d, 0x04, 0xc3, 0xef, 0x55, 0xd6, 0x09}};
// {D63A2F3F-7CE3-4AD8-8415-57D3A8590C2B}
inline constexpr IID IID_IZdsSettingsEvents = {
    0xd63a2f3f, 0x7ce3, 0x4ad8, {0x84, 0x15, 0x57, 0xd3, 0xa8, 0x59, 0x0c, 0x2b}};

// A blob as a setting item exchanges it: a one-dimensional VT_UI1 array with lower bound
// 0 and the number of bytes that count.
struct ZdsBlobRecord {
    SAFEARRAY* array;
    uint32_t count;
};
static_assert(sizeof(ZdsBlobRecord) == 16);
static_assert(offsetof(ZdsBlobRecord, array) == 0);
static_assert(offsetof(ZdsBlobRecord, count) == 8);

class IZdsSettingItem : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused16() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBool(VARIANT_BOOL* value) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE GetUInt(uint32_t* value) = 0;      // 18
    virtual HRESULT STDMETHODCALLTYPE GetFloat(float* value) = 0;        // 19
    virtual HRESULT STDMETHODCALLTYPE Unused20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused23() = 0;
    // The server may fill the offered array or replace it; the caller then owns what the
    // record holds.
    virtual HRESULT STDMETHODCALLTYPE GetBlob(ZdsBlobRecord* record) = 0;  // 24
    virtual HRESULT STDMETHODCALLTYPE PutBool(VARIANT_BOOL value) = 0;     // 25
    virtual HRESULT STDMETHODCALLTYPE PutUInt(uint32_t value) = 0;         // 26
    virtual HRESULT STDMETHODCALLTYPE PutFloat(float value) = 0;           // 27
    virtual HRESULT STDMETHODCALLTYPE Unused28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused31() = 0;
    // The array stays the caller's.
    virtual HRESULT STDMETHODCALLTYPE PutBlob(ZdsBlobRecord record) = 0;  // 32
};

class IZdsSettingsCollection : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetItem(int32_t settingId, IZdsSettingItem** item) = 0;  // 9
};

class IZdsSettingsEntry : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGuid(GUID* guid) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSettings(IZdsSettingsCollection** settings) = 0;  // 10
};

// The object through which the server gives its current entry.
class IZdsSettingsSelection : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentEntry(IZdsSettingsEntry** entry) = 0;  // 13
};

// Implemented by the client; the server calls it on threads of its own.
class IZdsSettingsEvents : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    // What the server passes here is of no use to the client.
    virtual HRESULT STDMETHODCALLTYPE OnChanged(int32_t unused) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSettingChanged(const GUID* entryGuid, int32_t settingId) = 0;  // 13
};

// The root interface, IID_IZdsSettingsServerCurrent or IID_IZdsSettingsServerLegacy.
class IZdsSettingsServer : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(IZdsSettingsSelection** selection) = 0;       // 13
    virtual HRESULT STDMETHODCALLTYPE GetEntryCount(uint32_t* count) = 0;                        // 14
    virtual HRESULT STDMETHODCALLTYPE GetEntryAt(int32_t position, IZdsSettingsEntry** entry) = 0;  // 15
    virtual HRESULT STDMETHODCALLTYPE Unused16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused17() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEntry(const GUID* entryGuid, IZdsSettingsEntry** entry) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE Unused19() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGlobalSettings(IZdsSettingsCollection** settings) = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE Unused21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused24() = 0;
    virtual HRESULT STDMETHODCALLTYPE Subscribe(IZdsSettingsEvents* const* sink) = 0;    // 25
    virtual HRESULT STDMETHODCALLTYPE Unsubscribe(IZdsSettingsEvents* const* sink) = 0;  // 26
    virtual HRESULT STDMETHODCALLTYPE Unused27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused32() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused33() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused34() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused35() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused36() = 0;
    // The new entry comes back through entry.
    virtual HRESULT STDMETHODCALLTYPE AddEntry(BSTR name, const GUID* entryGuid, IZdsSettingsEntry** entry) = 0;  // 37
    virtual HRESULT STDMETHODCALLTYPE Unused38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused39() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused40() = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(const wchar_t* clientName) = 0;  // 41
};

} // namespace Rerezud
