#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettingssink.h"
#include "tests/support/failurecapture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Rerezud;
using testing::ElementsAre;

// The vtable slot of a virtual member function (the position in the interface's method
// order), read from its pointer-to-member representation: 1 + the slot's byte offset.
template <typename M>
size_t SlotOf(M member)
{
    struct Representation {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } r;
    static_assert(sizeof(M) == sizeof(r));
    std::memcpy(&r, &member, sizeof(r));
    return (r.pointer - 1) / sizeof(void*);
}

TEST(ZdsServerInterfaces, OperationsSitAtTheirPositions)
{
    const struct {
        const char* name;
        size_t slot;
        size_t position;
    } cases[] = {
        {"Server.GetSelection", SlotOf(&IZdsSettingsServer::GetSelection), 13},
        {"Server.GetEntryCount", SlotOf(&IZdsSettingsServer::GetEntryCount), 14},
        {"Server.GetEntryAt", SlotOf(&IZdsSettingsServer::GetEntryAt), 15},
        {"Server.GetEntry", SlotOf(&IZdsSettingsServer::GetEntry), 18},
        {"Server.GetGlobalSettings", SlotOf(&IZdsSettingsServer::GetGlobalSettings), 20},
        {"Server.Subscribe", SlotOf(&IZdsSettingsServer::Subscribe), 25},
        {"Server.Unsubscribe", SlotOf(&IZdsSettingsServer::Unsubscribe), 26},
        {"Server.AddEntry", SlotOf(&IZdsSettingsServer::AddEntry), 37},
        {"Server.Open", SlotOf(&IZdsSettingsServer::Open), 41},
        {"Selection.GetCurrentEntry", SlotOf(&IZdsSettingsSelection::GetCurrentEntry), 13},
        {"Entry.GetGuid", SlotOf(&IZdsSettingsEntry::GetGuid), 7},
        {"Entry.GetSettings", SlotOf(&IZdsSettingsEntry::GetSettings), 10},
        {"Collection.GetItem", SlotOf(&IZdsSettingsCollection::GetItem), 9},
        {"Item.GetBool", SlotOf(&IZdsSettingItem::GetBool), 17},
        {"Item.GetUInt", SlotOf(&IZdsSettingItem::GetUInt), 18},
        {"Item.GetFloat", SlotOf(&IZdsSettingItem::GetFloat), 19},
        {"Item.GetBlob", SlotOf(&IZdsSettingItem::GetBlob), 24},
        {"Item.PutBool", SlotOf(&IZdsSettingItem::PutBool), 25},
        {"Item.PutUInt", SlotOf(&IZdsSettingItem::PutUInt), 26},
        {"Item.PutFloat", SlotOf(&IZdsSettingItem::PutFloat), 27},
        {"Item.PutBlob", SlotOf(&IZdsSettingItem::PutBlob), 32},
        {"Events.OnChanged", SlotOf(&IZdsSettingsEvents::OnChanged), 7},
        {"Events.OnSettingChanged", SlotOf(&IZdsSettingsEvents::OnSettingChanged), 13},
        {"Events.Release", SlotOf(&IZdsSettingsEvents::Release), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.position, c.slot) << c.name;
}

class ZdsSink : public testing::TestWithParam<bool> {
protected:
    Common::ComPtr<CZdsSettingsSink> Make()
    {
        auto changed = [this] { calls.push_back("changed"); };
        auto settingChanged = [this](const GUID& g, int32_t id) {
            calls.push_back("setting " + std::to_string(g.Data1) + " " + std::to_string(id));
        };
        return GetParam() ? CZdsSettingsSink::MakeLegacy(changed, settingChanged)
                          : CZdsSettingsSink::MakeCurrent(changed, settingChanged);
    }

    std::vector<std::string> calls;
};
INSTANTIATE_TEST_SUITE_P(Generations, ZdsSink, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Legacy" : "Current"; });

TEST_P(ZdsSink, AnswersItsInterfacesAndCountsReferences)
{
    auto sink = Make();
    IZdsSettingsEvents* events = sink.Get();
    EXPECT_EQ(2u, events->AddRef());
    EXPECT_EQ(1u, events->Release());
    for (const IID& iid : {IID_IUnknown, IID_IZdsSettingsEvents}) {
        void* object = nullptr;
        ASSERT_EQ(S_OK, events->QueryInterface(iid, &object));
        EXPECT_EQ(static_cast<void*>(events), object);
        EXPECT_EQ(1u, events->Release());
    }
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, events->QueryInterface(IID_IDispatch, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_NOINTERFACE, events->QueryInterface(Rerezud::IID_IZdsSettingsServerCurrent, &object));
}

TEST_P(ZdsSink, NotificationsReachTheTargetsThroughTheirSlots)
{
    auto sink = Make();
    void** vtable = *reinterpret_cast<void***>(static_cast<IZdsSettingsEvents*>(sink.Get()));
    using Plain = HRESULT(STDMETHODCALLTYPE*)(IZdsSettingsEvents*);
    using Changed = HRESULT(STDMETHODCALLTYPE*)(IZdsSettingsEvents*, int32_t);
    using SettingChanged = HRESULT(STDMETHODCALLTYPE*)(IZdsSettingsEvents*, const GUID*, int32_t);
    IZdsSettingsEvents* self = sink.Get();
    const GUID entry = {42, 0, 0, {}};
    EXPECT_EQ(S_OK, reinterpret_cast<Changed>(vtable[7])(self, 99));
    EXPECT_EQ(S_OK, reinterpret_cast<SettingChanged>(vtable[13])(self, &entry, 131));
    // The other nine answer S_OK and do nothing.
    for (size_t slot : {3, 4, 5, 6, 8, 9, 10, 11, 12})
        EXPECT_EQ(S_OK, reinterpret_cast<Plain>(vtable[slot])(self)) << slot;
    EXPECT_THAT(calls, ElementsAre("changed", "setting 42 131"));
}

TEST_P(ZdsSink, DetachedSinkCallsNothing)
{
    auto sink = Make();
    sink->Detach();
    const GUID entry = {};
    EXPECT_EQ(S_OK, sink->OnChanged(0));
    EXPECT_EQ(S_OK, sink->OnSettingChanged(&entry, 131));
    EXPECT_TRUE(calls.empty());
}

TEST(ZdsSinkTargets, ThatThrowDoNotReachTheServer)
{
    RzTest::FailureCapture failures;
    auto sink = CZdsSettingsSink::MakeCurrent([] { throw std::runtime_error("handler"); },
                                              [](const GUID&, int32_t) { throw std::bad_alloc(); });
    EXPECT_EQ(S_OK, sink->OnChanged(0));
    EXPECT_EQ(S_OK, sink->OnSettingChanged(nullptr, 1));
    const auto reported = failures.Failures();
    ASSERT_EQ(2u, reported.size());
    EXPECT_EQ(E_UNEXPECTED, reported[0].hr);
    EXPECT_EQ(E_OUTOFMEMORY, reported[1].hr);
    // The sink goes on delivering, and a detach does not wait for the thrown ones.
    sink->Detach();
}

} // namespace
