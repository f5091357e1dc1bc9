/*
 * Plays both the class factory and the expert control in one object, recording calls and answering
 * with results the test has set. One mutex guards all the state, since tests may call from several
 * threads. An operation first notes itself in BeginCall, then waits out the delay unlocked, and
 * last records its argument and picks its result. Calls therefore keeps the order of beginning,
 * while Imports and Products keep the order of finishing.
 */
#include "tests/fakes/expertcontrol/fakeexpertcontrol.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace RzFake {

namespace {

std::string ReadFileBytes(const wchar_t* path)
{
    // Binary mode keeps line endings as they are in the file. A file that cannot be opened gives
    // an empty string.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void FakeExpertControl::SetCreateResult(HRESULT hr)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_createResult = hr;
}

void FakeExpertControl::SetProductResult(HRESULT hr)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_productResult = hr;
}

void FakeExpertControl::FailImport(size_t number, HRESULT hr)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only one import can be set to fail at a time; a second call replaces the first.
    m_failingImport = number;
    m_importFailure = hr;
}

void FakeExpertControl::SetCallDelay(DWORD ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delayMs = ms;
}

std::vector<FakeExpertControl::Call> FakeExpertControl::Calls() const
{
    // Returns a copy made under the lock, so a test can walk it while other threads go on calling.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

DWORD FakeExpertControl::BeginCall(bool import)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back({import, GetCurrentThreadId()});
    return m_delayMs;
}

std::vector<std::wstring> FakeExpertControl::Products() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_products;
}

std::vector<FakeExpertControl::Import> FakeExpertControl::Imports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_imports;
}

int FakeExpertControl::Creations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_creations;
}

long FakeExpertControl::References() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_references;
}

HRESULT STDMETHODCALLTYPE FakeExpertControl::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    // Both bases can serve as IUnknown, so the cast names one; IUnknown is answered through the
    // factory base.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
    } else if (IsEqualIID(iid, Rerezud::IID_IZdsExpertControl)) {
        *object = static_cast<Rerezud::IZdsExpertControl*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE FakeExpertControl::AddRef()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<ULONG>(++m_references);
}

ULONG STDMETHODCALLTYPE FakeExpertControl::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nothing is deleted at zero, as the test owns the object.
    return static_cast<ULONG>(--m_references);
}

HRESULT STDMETHODCALLTYPE FakeExpertControl::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    {
        // The lock ends with this block because QueryInterface calls AddRef, which takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (FAILED(m_createResult))
            return m_createResult;
    }
    if (!IsEqualIID(iid, Rerezud::IID_IZdsExpertControl) && !IsEqualIID(iid, IID_IUnknown))
        return E_NOINTERFACE;
    // Asks for the control even when iid is IUnknown, as QueryInterface would answer that with the
    // factory base.
    const HRESULT hr = QueryInterface(Rerezud::IID_IZdsExpertControl, object);
    if (SUCCEEDED(hr)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_creations;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeExpertControl::LockServer(BOOL)
{
    // Leaves the count alone, so server locks do not show in References.
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeExpertControl::ImportDeviceFromFile(const wchar_t* path)
{
    if (const DWORD delay = BeginCall(true))
        Sleep(delay);
    // The file is read after the delay and outside the lock, so a slow read does not block other
    // calls.
    Import import{path != nullptr ? path : L"(null)", path != nullptr ? ReadFileBytes(path) : std::string()};
    std::lock_guard<std::mutex> lock(m_mutex);
    // The size before adding is the 0-based number: after FailImport(1, E_FAIL) the first import
    // sees 0 and gives S_OK, the second sees 1 and gives E_FAIL. The failing import is recorded
    // too.
    const size_t number = m_imports.size();
    m_imports.push_back(std::move(import));
    return number == m_failingImport ? m_importFailure : S_OK;
}

HRESULT STDMETHODCALLTYPE FakeExpertControl::SetProduct(const wchar_t* productId)
{
    if (const DWORD delay = BeginCall(false))
        Sleep(delay);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The product is recorded whatever result is set, and a null id shows up as "(null)".
    m_products.push_back(productId != nullptr ? productId : L"(null)");
    return m_productResult;
}

} // namespace RzFake
