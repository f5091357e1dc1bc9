#include "productinfo/productinfo.h"

#include "common/criticalsection.h"
#include "common/errorcodes.h"
#include "common/propvariant.h"
#include "common/report.h"
#include "productinfo/libraryloader.h"

#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

namespace Torvane {
namespace {

constexpr const char* kLookupFunction = "Torvane::GetProductInfoT";
constexpr const char* kValueFunction = "Torvane::GetProductInfo";

// Every text a lookup has returned, kept until unload so that callers may hold pointers
// into it. Elements of a node-based set do not move when it grows.
class InternedStrings {
public:
    const wchar_t* Intern(const std::wstring& text)
    {
        std::lock_guard<Common::CCriticalSection> lock(m_section);
        return m_texts.insert(text).first->c_str();
    }

private:
    Common::CCriticalSection m_section;
    std::unordered_set<std::wstring> m_texts;
};

InternedStrings& Interned()
{
    static InternedStrings strings;
    return strings;
}

// Error code for a failed answer, reported unless the key is simply not implemented.
int ReportFailedAnswer(HRESULT hr)
{
    switch (hr) {
    case E_BOUNDS:
        return Common::ReportError(kLookupFunction, Common::OutOfBounds, nullptr);
    case E_NOTIMPL:
        return Common::NotImplemented;
    case E_INVALIDARG:
        return Common::ReportError(kLookupFunction, Common::InvalidParameter, nullptr);
    default:
        // Without a message this is a report of the thread's last system error.
        return Common::ReportError(kLookupFunction, Common::SystemError, nullptr);
    }
}

} // namespace

HRESULT CallProductInfoLibrary(const PROPERTYKEY& key, uint32_t flags, PROPVARIANT* value)
{
    HMODULE library = CLibraryLoader::Instance().LoadBesideModule(kProductInfoLibraryName);
    if (library == nullptr)
        return E_FAIL;
    auto call = reinterpret_cast<GetTorvaneProductInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(library, kProductInfoExportName)));
    if (call == nullptr)
        return E_FAIL;
    return call(&key, flags, value);
}

ProductInfoResult GetProductInfoEntry(const GUID& key, const wchar_t* defaultValue)
{
    try {
        const std::wstring fallback = defaultValue != nullptr ? defaultValue : L"";
        std::wstring answer;
        int error = Common::NoError;
        {
            const PROPERTYKEY property = {key, 0};
            Common::UniquePropVariant value;
            const HRESULT hr = CallProductInfoLibrary(property, 0, value.Address());
            if (FAILED(hr)) {
                error = ReportFailedAnswer(hr);
            } else if (value.Type() == VT_LPWSTR && value.Get().pwszVal != nullptr) {
                answer = value.Get().pwszVal;
            } else {
                // Any other type, or a text type holding no text: the key has no text value.
                error = Common::ReportError(kValueFunction, Common::InvalidParameter, nullptr);
            }
        }
        if (error != Common::NoError) {
            if (defaultValue == nullptr)
                return {nullptr, error};
            answer = fallback;
        }
        return {Interned().Intern(answer), error};
    } catch (const std::bad_alloc&) {
        // The caller's own default is the one text that can still be given.
        return {defaultValue, Common::ReportError(kLookupFunction, Common::OutOfMemory, nullptr)};
    }
}

} // namespace Torvane
