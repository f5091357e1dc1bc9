// A stand-in for the product's ProductInfo.dll: exports GetTorvaneProductInfo and answers
// each key from a text file "ProductInfo.txt" in the same folder as the DLL, read again on
// every call (so a test may change the answers between calls). UTF-8, one line per key:
//
//   # comment
//   ProductId=Contoso.Audio            success, VT_LPWSTR "Contoso.Audio"
//   CrashReportChannel=hr:0x80004001   the export returns that HRESULT (here E_NOTIMPL)
//   {A0D15A60-C71C-4F9F-A06A-2D532F23F2B5}=ui4:7   any key by its GUID text; success, VT_UI4 7
//   *=hr:0x8000000B                    every key that has no line of its own
//
// Key names: ProductId and CrashReportChannel (productinfo/productinfokeys.h), a GUID text
// or "*". Answers: "hr:<hex>" returns that HRESULT and leaves the value empty; "ui4:<n>"
// succeeds with a value that is not a text; "nulltext:" succeeds with a VT_LPWSTR holding
// null; "text:<t>" or any other text succeeds with that text. A key without a line, a
// property id other than 0, or a missing file gives E_BOUNDS.
//
// Built as ProductInfo.dll three ways (tests/fakes/productinfo/CMakeLists.txt), each in a
// folder of its own: rz_fake_productinfo, the plain double; rz_fake_productinfo_noexport,
// which loads but exports nothing the module calls; rz_fake_productinfo_needsdep, which
// imports productinfodep.dll (rz_fake_productinfo_dep), to show where a library's own
// dependencies are looked for. Copy $<TARGET_FILE:...> of the one you need to
// <folder>\ProductInfo.dll, where the code under test looks (beside the module that holds
// it, or a folder above), and write <folder>\ProductInfo.txt beside it.
#include "common/guid.h"
#include "productinfo/productinfo.h"
#include "productinfo/productinfokeys.h"

#include <windows.h>

#include <objbase.h>
#include <propidl.h>
#include <wtypes.h>

#include <cwchar>
#include <string>
#include <type_traits>

#ifdef RZ_FAKE_NEEDS_DEPENDENCY
extern "C" __declspec(dllimport) HRESULT FakeProductInfoDependency();
#endif

namespace {

std::wstring OwnFolder()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnFolder), &self);
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring folder(path, n < MAX_PATH ? n : 0);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring ReadConfig()
{
    const std::wstring file = OwnFolder() + L"ProductInfo.txt";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(h, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(h);
    std::wstring text(bytes.size(), L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

bool NameMatches(const std::wstring& name, const GUID& key)
{
    if (name == L"ProductId")
        return IsEqualGUID(key, Torvane::kProductIdKey) != FALSE;
    if (name == L"CrashReportChannel")
        return IsEqualGUID(key, Torvane::kCrashReportChannelKey) != FALSE;
    GUID parsed;
    return name.size() >= 36 && name.front() == L'{' && Common::GUID::StringToGuid(name.c_str(), parsed) == 0 &&
           IsEqualGUID(key, parsed) != FALSE;
}

// The answer written for key, from its own line or else the "*" line; false when none.
bool FindAnswer(const GUID& key, std::wstring& answer)
{
    const std::wstring config = ReadConfig();
    bool haveFallback = false;
    std::wstring fallback;
    size_t start = 0;
    while (start < config.size()) {
        size_t end = config.find(L'\n', start);
        if (end == std::wstring::npos)
            end = config.size();
        std::wstring line = config.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        const size_t equals = line.find(L'=');
        if (line.empty() || line[0] == L'#' || equals == std::wstring::npos)
            continue;
        const std::wstring name = line.substr(0, equals);
        if (name == L"*") {
            haveFallback = true;
            fallback = line.substr(equals + 1);
        } else if (NameMatches(name, key)) {
            answer = line.substr(equals + 1);
            return true;
        }
    }
    answer = fallback;
    return haveFallback;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

HRESULT GiveText(const wchar_t* text, size_t length, PROPVARIANT* value)
{
    auto copy = static_cast<wchar_t*>(CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    std::wmemcpy(copy, text, length);
    copy[length] = L'\0';
    value->vt = VT_LPWSTR;
    value->pwszVal = copy;
    return S_OK;
}

} // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetTorvaneProductInfo(const PROPERTYKEY* key, DWORD,
                                                                              PROPVARIANT* value)
{
    if (key == nullptr || value == nullptr)
        return E_POINTER;
    PropVariantInit(value);
#ifdef RZ_FAKE_NEEDS_DEPENDENCY
    if (FAILED(FakeProductInfoDependency()))
        return E_UNEXPECTED;
#endif
    std::wstring answer;
    if (key->pid != 0 || !FindAnswer(key->fmtid, answer))
        return E_BOUNDS;
    if (StartsWith(answer, L"hr:"))
        return static_cast<HRESULT>(std::wcstoul(answer.c_str() + 3, nullptr, 16));
    if (StartsWith(answer, L"ui4:")) {
        value->vt = VT_UI4;
        value->ulVal = std::wcstoul(answer.c_str() + 4, nullptr, 10);
        return S_OK;
    }
    if (answer == L"nulltext:") {
        value->vt = VT_LPWSTR;
        value->pwszVal = nullptr;
        return S_OK;
    }
    if (StartsWith(answer, L"text:"))
        return GiveText(answer.c_str() + 5, answer.size() - 5, value);
    return GiveText(answer.c_str(), answer.size(), value);
}
static_assert(std::is_same_v<decltype(&GetTorvaneProductInfo), Torvane::GetTorvaneProductInfoFn>);
