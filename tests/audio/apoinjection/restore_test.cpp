#include "tests/audio/apoinjection/injectorfixture.h"

#include <gmock/gmock.h>

using namespace ApoInjection;
using namespace InjectorTest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class ApoRestore : public Injector {};

} // namespace

TEST_F(ApoRestore, BringsBackTheStateBeforeTheFirstInstall)
{
    // Backup pids 8, 9 and 11 each keep two rows. Where both rows held values, the later
    // one is kept and the other endpoint key stays as Install wrote it; every other key
    // gets back its value and type, or becomes absent again.
    const Value defaultModes = Value::TextVector({kDefaultProcessingMode});
    struct Case {
        const char* name;
        bool driver;
        std::vector<std::pair<StoreKey, Value>> values;
        std::vector<PROPERTYKEY> keptAsInstalled;
    };
    const Case cases[] = {
        // The stream and mode effects' lists outrank the offload class ids, which were
        // absent; the system-effects switch outranks the offload stream-effect modes.
        {"driver effects",
         true,
         {},
         {PKEY_FX_Offload_StreamEffectClsid, PKEY_FX_Offload_ModeEffectClsid,
          PKEY_SFX_Offload_ProcessingModes_Supported_For_Streaming}},
        {"bare", false, {}, {}},
        {"one of each kind",
         false,
         {{{Store::Effects, PKEY_FX_EndpointEffectClsid}, Value::Text(L"{A0C3BD7F-7A44-4B5E-8E7A-28B4F4FAD5B6}")},
          {{Store::Effects, PKEY_FX_Offload_ModeEffectClsid}, Value::Text(L"{3B1A6C70-C6B8-4A75-8B47-6E85C1A1E0AA}")},
          {{Store::Effects, PKEY_EFX_ProcessingModes_Supported_For_Streaming},
           Value::TextVector({L"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}"})},
          {{Store::Effects, PKEY_MFX_Offload_ProcessingModes_Supported_For_Streaming},
           Value::TextVector({L"{9E90EA20-B493-4FD1-A1A8-7E1361A956CF}", L"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}"})},
          {{Store::Effects, kAudioEndpointDisableSysFx}, Value::UInt(0)},
          {{Store::Device, ApoInstallMarkerKey}, Value::Text(L"Vendor.Tuning")}},
         // The offload mode class id (a string) holds pid 9 for itself: the mode-effect
         // modes were absent and become Install's list.
         {PKEY_SFX_Offload_ProcessingModes_Supported_For_Streaming, PKEY_MFX_ProcessingModes_Supported_For_Streaming}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.driver)
            MakeDriverEndpoint();
        else
            MakeBareEndpoint();
        for (const auto& [k, v] : c.values)
            audio.SetProperty(kEndpointId, k.store, k.key, v);
        const std::vector<Value> before = Snapshot(EndpointKeys());

        Args a = RenderArgs();
        ASSERT_EQ(0, Install(a));
        const std::vector<Value> installed = Snapshot(EndpointKeys());
        a.marker = L"Torvane.Quellan.Next";  // a second Install over the first one
        ASSERT_EQ(0, Install(a));
        audio.ClearChanges();
        log.Clear();

        ASSERT_EQ(0, Restore());
        const std::vector<Value> after = Snapshot(EndpointKeys());
        for (size_t i = 0; i < before.size(); ++i) {
            const PROPERTYKEY& key = EndpointKeys()[i].key;
            bool kept = false;
            for (const PROPERTYKEY& k : c.keptAsInstalled)
                kept = kept || FakeAudio::SameKey(k, key);
            EXPECT_EQ(kept ? installed[i] : before[i], after[i]) << FakeAudio::KeyText(key);
        }
        EXPECT_EQ(Value::Bool(false), Device(ApoBackedUpFlagKey));
        EXPECT_EQ(Value::Text(L"none"), Device(BackupKey(12)));
        std::vector<std::wstring> journal = audio.ChangeTexts();
        ASSERT_GE(journal.size(), 4u);
        EXPECT_EQ(VisibleLine(false), journal.front());
        EXPECT_THAT(std::vector<std::wstring>(journal.end() - 3, journal.end()),
                    ElementsAre(VisibleLine(true), Line(Store::Device, ApoBackedUpFlagKey, Value::Bool(false)),
                                Line(Store::Device, BackupKey(12), Value::Text(L"none"))));
        EXPECT_EQ(journal.size() - 3, waits.back());
        EXPECT_THAT(log.Texts(), IsEmpty());
        EXPECT_FALSE(IsInstalled(RenderArgs()));
    }
}

TEST_F(ApoRestore, SharedBackupPidKeepsTheLaterRow)
{
    // The offload stream effect and the stream-effect modes share backup pid 8; the
    // modes, backed up later, win, and the offload class id stays as Install wrote it.
    MakeDriverEndpoint();
    audio.SetProperty(kEndpointId, Store::Effects, PKEY_FX_Offload_StreamEffectClsid,
                      Value::Text(L"{0E4A3C0B-1D7E-4F58-9A61-0C7B2E3D4F5A}"));
    const Value modes = Fx(PKEY_SFX_ProcessingModes_Supported_For_Streaming);
    const Args a = RenderArgs();
    ASSERT_EQ(0, Install(a));
    EXPECT_EQ(modes, Fx(BackupKey(8)));

    ASSERT_EQ(0, Restore());
    EXPECT_EQ(modes, Fx(PKEY_SFX_ProcessingModes_Supported_For_Streaming));
    EXPECT_EQ(Value::Text(a.offloadStream->c_str()), Fx(PKEY_FX_Offload_StreamEffectClsid));
}

TEST_F(ApoRestore, MarkerBackupBecomesNoneAfterTheFirstCycle)
{
    MakeBareEndpoint();
    const Args a = RenderArgs();
    ASSERT_EQ(0, Install(a));
    ASSERT_EQ(0, Restore());
    EXPECT_EQ(Value(), Device(ApoInstallMarkerKey));
    EXPECT_EQ(Value::Text(L"none"), Device(BackupKey(12)));

    // The next Install backs up again (the flag was cleared), but an endpoint without a
    // marker leaves the older marker backup in place.
    audio.ClearChanges();
    ASSERT_EQ(0, Install(a));
    EXPECT_THAT(audio.ChangeTexts(), testing::Contains(Line(Store::Device, ApoBackedUpFlagKey, Value::Bool(true))));
    ASSERT_EQ(0, Restore());
    EXPECT_EQ(Value::Text(L"none"), Device(ApoInstallMarkerKey));
}

TEST_F(ApoRestore, WithoutBackupWritesNothing)
{
    for (const Value& flag : {Value(), Value::Bool(false), Value::UInt(1)}) {
        SCOPED_TRACE(flag.ToString());
        MakeDriverEndpoint();
        audio.SetProperty(kEndpointId, Store::Device, ApoBackedUpFlagKey, flag);
        audio.ClearChanges();
        log.Clear();
        EXPECT_EQ(12, Restore());
        EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
        EXPECT_THAT(log.Texts(), ElementsAre(L"Error 12 in function ApoInjection::CApoInjector::Restore: "
                                             L"No APO backup on this device to restore"));
    }
}
