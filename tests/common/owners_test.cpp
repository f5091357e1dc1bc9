#include "common/comptr.h"
#include "common/propvariant.h"
#include "common/uniqueresource.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Counts references; never frees itself (lives on the test's stack).
class CountedObject : public IUnknown {
public:
    LONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == __uuidof(IUnknown)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
};

} // namespace

TEST(ComPtr, BalancesReferencesThroughMovePutAndCopy)
{
    CountedObject object;
    {
        auto a = Common::ComPtr<IUnknown>::Attach(&object);
        auto b = Common::ComPtr<IUnknown>::Copy(&object);
        EXPECT_EQ(2, object.refs);
        Common::ComPtr<IUnknown> c = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(2, object.refs);
        *b.Put() = nullptr;  // Put releases what it held
        EXPECT_EQ(1, object.refs);
        Common::ComPtr<IUnknown> d;
        ASSERT_EQ(S_OK, c.As(d));
        EXPECT_EQ(2, object.refs);
    }
    EXPECT_EQ(0, object.refs);
}

TEST(UniqueResource, ClosesOnceAndOnlyValidValues)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    {
        Common::UniqueHandle h(event);
        Common::UniqueHandle moved = std::move(h);
        EXPECT_FALSE(h.IsValid());
        EXPECT_TRUE(moved.IsValid());
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(event, &flags));

    Common::UniqueFileHandle file;
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.Get());
    EXPECT_FALSE(file);
}

TEST(UniquePropVariant, StartsEmptyAndClearsBeforeReuse)
{
    Common::UniquePropVariant value;
    EXPECT_EQ(VT_EMPTY, value.Type());
    PROPVARIANT* p = value.Put();
    p->vt = VT_LPWSTR;
    p->pwszVal = static_cast<wchar_t*>(CoTaskMemAlloc(4 * sizeof(wchar_t)));
    wcscpy(p->pwszVal, L"abc");
    EXPECT_EQ(VT_EMPTY, value.Put()->vt);  // the string was freed by the clear
}
