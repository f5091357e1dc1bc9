// Identification, the pending set and the default-device decision, against the fake audio
// stack, the real list files and the activation double.
#include "audio/apoinjection/apopropertykeys.h"
#include "audio/endpoints/productkeys.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointrules.h"
#include "tests/casmore/rerezudmodule/modulefixture.h"

#include <gmock/gmock.h>

#include <string>

using FakeAudio::Store;
using FakeAudio::Value;
using RzTest::kSecond;
using RzTest::ShortId;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr wchar_t kRender[] = L"{0.0.0.00000000}.{2b7d3e10-4c5a-4f60-8a71-9e0c1d2f3a41}";
constexpr wchar_t kCapture[] = L"{0.0.1.00000000}.{8c1e2f30-5d6b-4a70-9b81-0f1e2d3c4b52}";

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string NullLine(const wchar_t* device)
{
    return Narrow(ShortId(device)) + ":null\r\n";
}

class AudioEvents : public RzTest::ModuleTest {
protected:
    // Makes the endpoint pending the way a plugged-in endpoint becomes active.
    void MakePending(const wchar_t* id)
    {
        audio.FireDeviceStateChanged(id, DEVICE_STATE_ACTIVE);
        ASSERT_EQ(1u, module.PendingEndpoints().count(id));
    }
    void BecomeConsoleDefault(EDataFlow flow, const wchar_t* id)
    {
        audio.FireDefaultDeviceChanged(flow, eConsole, id);
    }
    std::vector<std::wstring> Launches() const
    {
        std::vector<std::wstring> lines;
        for (const auto& a : activation.Activations())
            lines.push_back(a.appUserModelId + L" " + a.arguments);
        return lines;
    }
    std::wstring Launch(const wchar_t* flow, const wchar_t* id) const
    {
        return std::wstring(RzTest::kProductId) + L"_r8kd41fz37hwp!App /device_popup " + flow + L" " + id;
    }
};

} // namespace

TEST_F(AudioEvents, IdentificationKnowsEveryEndpointInEveryState)
{
    Add(kRender, eRender, L"0001", 1);
    Add(kCapture, eCapture, L"0002", 4, DEVICE_STATE_UNPLUGGED);
    audio.AddEndpoint(L"{0.0.0.00000000}.{no-hardware-id}", eRender, DEVICE_STATE_DISABLED);
    Init();
    EXPECT_THAT(module.KnownEndpoints(), ElementsAre(kRender, L"{0.0.0.00000000}.{no-hardware-id}", kCapture));
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
    EXPECT_TRUE(module.HasEndpointLists());
}

TEST_F(AudioEvents, CapturePopupSuppressionOnVendorSixEndsAtAnExcludedCaptureEndpoint)
{
    struct Case {
        const char* name;
        bool excludedCapture;
        bool suppressed;
    };
    for (const Case c : {Case{"no excluded capture endpoint", false, true}, Case{"one excluded", true, false}}) {
        SCOPED_TRACE(c.name);
        AddBrandedRender(kRender, L"Farvosh");  // vendor code 6
        Add(kCapture, eCapture, L"0002", 4)
            .Property(ExclusionPropertyKey, Value::UInt(c.excludedCapture ? 1 : 0));
        Add(L"{0.0.1.00000000}.{second}", eCapture, L"0003", 4);
        Init();
        EXPECT_EQ(c.suppressed, module.CapturePopupSuppressed());
        Uninit();
    }
}

TEST_F(AudioEvents, EndpointBecomesPendingWhenItTurnsActiveUnlisted)
{
    Add(kRender, eRender, L"0001", 1);
    Add(kCapture, eCapture, L"0002", 4);
    Init();
    WriteList(eCapture, Narrow(ShortId(L"0002")) + ":null\r\n");

    audio.FireDeviceStateChanged(kRender, DEVICE_STATE_UNPLUGGED);
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
    audio.FireDeviceStateChanged(kCapture, DEVICE_STATE_ACTIVE);  // listed, even as null
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());

    audio.FireDeviceStateChanged(kRender, DEVICE_STATE_ACTIVE);
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kRender));
    EXPECT_EQ(now.load(), module.AddedTimes().at(kRender));
    now += 5 * kSecond;
    audio.FireDeviceStateChanged(kRender, DEVICE_STATE_ACTIVE);  // renews the time
    EXPECT_EQ(now.load(), module.AddedTimes().at(kRender));
}

TEST_F(AudioEvents, UnlistedRenderEndpointIsRecordedAsNullAndOfferedOnce)
{
    Add(kRender, eRender, L"0001", 1);
    Init();
    MakePending(kRender);
    now += 10 * kSecond;
    BecomeConsoleDefault(eRender, kRender);
    EXPECT_EQ(NullLine(L"0001"), List(eRender));
    EXPECT_THAT(Launches(), ElementsAre(Launch(L"/render", kRender)));
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
    EXPECT_TRUE(module.AddedTimes().empty());

    // No longer pending, then listed as null: nothing more, whichever way it comes back.
    BecomeConsoleDefault(eRender, kRender);
    audio.FireDeviceStateChanged(kRender, DEVICE_STATE_ACTIVE);
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
    EXPECT_EQ(1u, activation.Activations().size());
}

TEST_F(AudioEvents, ListedTypeGetsTheApoAndTheDeviceTypeWithoutALaunch)
{
    Add(kRender, eRender, L"0001", 1);
    Init();
    MakePending(kRender);
    WriteList(eRender, Narrow(ShortId(L"0001")) + ":speaker\r\n");
    BecomeConsoleDefault(eRender, kRender);

    const auto apo4 = RzTest::ApoRegistration::Known(1);
    EXPECT_EQ(Value::Text(apo4.classIds[0].c_str()), audio.Property(kRender, Store::Effects, ApoInjection::PKEY_FX_StreamEffectClsid));
    EXPECT_EQ(Value::UInt(1), audio.Property(kRender, Store::Effects, DeviceTypePropertyKey));
    EXPECT_TRUE(activation.Activations().empty());
    EXPECT_EQ(Narrow(ShortId(L"0001")) + ":speaker\r\n", List(eRender));
}

TEST_F(AudioEvents, ListedTypesOtherThanTheThreeLeadToNothing)
{
    Add(kRender, eRender, L"0001", 1);
    Init();
    for (const char* type : {"null", "Speaker", "speakers"}) {
        SCOPED_TRACE(type);
        MakePending(kRender);
        WriteList(eRender, Narrow(ShortId(L"0001")) + ":" + type + "\r\n");
        audio.ClearChanges();
        BecomeConsoleDefault(eRender, kRender);
        EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
        EXPECT_TRUE(activation.Activations().empty());
        WriteList(eRender, "");
    }
}

TEST_F(AudioEvents, DecisionRunsOnlyWithinThirtySecondsOfBecomingPending)
{
    struct Case {
        const char* name;
        int64_t age;
        bool decides;
    };
    const Case cases[] = {
        {"10 s", 10 * kSecond, true},
        {"exactly 30 s", 30 * kSecond, true},
        {"30 s and one tick", 30 * kSecond + 1, false},
        {"31 s", 31 * kSecond, false},
        {"clock set back", -60 * kSecond, true},
    };
    Add(kRender, eRender, L"0001", 1);
    Init();
    size_t launched = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteList(eRender, "");
        MakePending(kRender);
        now += c.age;
        BecomeConsoleDefault(eRender, kRender);
        const size_t before = launched;
        launched = activation.Activations().size();
        EXPECT_EQ(c.decides ? NullLine(L"0001") : "", List(eRender));
        EXPECT_EQ(c.decides ? 1u : 0u, launched - before);
        // Either way the pending state is gone.
        EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
        EXPECT_TRUE(module.AddedTimes().empty());
    }
}

TEST_F(AudioEvents, OnlyTheConsoleRoleCountsAndKeepsTheEndpointPending)
{
    Add(kRender, eRender, L"0001", 1);
    Init();
    MakePending(kRender);
    audio.FireDefaultDeviceChanged(eRender, eMultimedia, kRender);
    audio.FireDefaultDeviceChanged(eRender, eCommunications, kRender);
    audio.FireDefaultDeviceChanged(eRender, eConsole, nullptr);
    EXPECT_THAT(module.PendingEndpoints(), ElementsAre(kRender));
    EXPECT_EQ("", List(eRender));
}

TEST_F(AudioEvents, EndpointsTheProductMustLeaveAloneGetNoRecordAndNoLaunch)
{
    struct Case {
        const char* name;
        std::wstring hardwareId;
        bool skipProperty;
    };
    const std::wstring plain = RzTest::HardwareId(L"0001");
    const Case cases[] = {
        {"Realtek codec", L"{1}.HDAUDIO\\FUNC_01&ven_10EC&DEV_0256&SUBSYS_1&REV_1000\\4&1", false},
        {"own virtual endpoint", L"ROOT\\Quellan_XVad&REV_0001\\0000", false},
        {"own link endpoint", L"{1}.BTHENUM\\quellan_btlink\\0001", false},
        {"excluded USB device", L"{1}.USB\\vid_2e7a&pid_0301&MI_00\\7&1", false},
        {"decision-skip property", plain, true},
    };
    Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto endpoint = audio.AddEndpoint(kRender, eRender).DeviceString(c.hardwareId.c_str()).FormFactor(1);
        if (c.skipProperty)
            endpoint.Property(Rerezud::kDecisionSkipPropertyKey, Value::UInt(0));
        MakePending(kRender);
        BecomeConsoleDefault(eRender, kRender);
        EXPECT_EQ("", List(eRender));
        EXPECT_TRUE(activation.Activations().empty());
        EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
    }
}

TEST_F(AudioEvents, EmptyDecisionSkipPropertyDoesNotStopTheDecision)
{
    Add(kRender, eRender, L"0001", 1).Property(Rerezud::kDecisionSkipPropertyKey, Value::Empty());
    Init();
    MakePending(kRender);
    BecomeConsoleDefault(eRender, kRender);
    EXPECT_EQ(NullLine(L"0001"), List(eRender));
}

TEST_F(AudioEvents, CaptureHeadsetsAndCaptureSidesOfListedRenderDevicesAreRecordedOnly)
{
    // Vendor 0: no feature 0, yet the record is made before that is looked at.
    Add(kRender, eRender, L"0001", 1);
    Add(L"{0.0.1.00000000}.{headset}", eCapture, L"0002", 5);
    Add(L"{0.0.1.00000000}.{handset}", eCapture, L"0003", 6);
    Add(kCapture, eCapture, L"0001", 4);  // the render device's own microphone
    Init();
    WriteList(eRender, Narrow(ShortId(L"0001")) + ":speaker\r\n");
    for (const wchar_t* id : {L"{0.0.1.00000000}.{headset}", L"{0.0.1.00000000}.{handset}", kCapture}) {
        MakePending(id);
        BecomeConsoleDefault(eCapture, id);
    }
    EXPECT_EQ(NullLine(L"0002") + NullLine(L"0003") + NullLine(L"0001"), List(eCapture));
    EXPECT_TRUE(activation.Activations().empty());
}

struct CaptureVendorCase {
    const wchar_t* brand;
    bool offered;
};

class CaptureVendor : public AudioEvents, public testing::WithParamInterface<CaptureVendorCase> {};

// Pextra (1) has feature 0; Dortune (4) has not; Farvosh (6) has it but suppresses capture
// pop-ups while no capture endpoint is excluded.
INSTANTIATE_TEST_SUITE_P(Brands, CaptureVendor,
                         testing::Values(CaptureVendorCase{L"Pextra", true}, CaptureVendorCase{L"Dortune", false},
                                         CaptureVendorCase{L"Farvosh", false}),
                         [](const testing::TestParamInfo<CaptureVendorCase>& info) {
                             return Narrow(info.param.brand);
                         });

TEST_P(CaptureVendor, OtherCaptureEndpointsNeedFeatureZeroAndNoSuppression)
{
    AddBrandedRender(kRender, GetParam().brand);
    Add(kCapture, eCapture, L"0002", 4);
    Init();
    MakePending(kCapture);
    BecomeConsoleDefault(eCapture, kCapture);
    if (GetParam().offered) {
        EXPECT_EQ(NullLine(L"0002"), List(eCapture));
        EXPECT_THAT(Launches(), ElementsAre(Launch(L"/capture", kCapture)));
    } else {
        EXPECT_EQ("", List(eCapture));
        EXPECT_TRUE(activation.Activations().empty());
    }
}

TEST_F(AudioEvents, NotificationsFromManyThreadsAtOnceDecideEachEndpointOnce)
{
    constexpr int kEndpoints = 6;
    std::vector<std::wstring> ids;
    for (int i = 0; i < kEndpoints; ++i) {
        ids.push_back(L"{0.0.0.00000000}.{many-" + std::to_wstring(i) + L"}");
        Add(ids.back(), eRender, L"00A" + std::to_wstring(i), 1);
    }
    Init();
    for (const auto& id : ids)
        MakePending(id.c_str());
    // Each endpoint twice, queued for the notification thread and from this one.
    for (const auto& id : ids)
        audio.FireDefaultDeviceChanged(eRender, eConsole, id.c_str(), FakeAudio::Delivery::OtherThreadAsync);
    for (const auto& id : ids)
        BecomeConsoleDefault(eRender, id.c_str());
    audio.WaitForDeliveries();
    // Launches from the notification thread cannot reach the double registered on this
    // one; they are reported instead. Either way each endpoint was offered once.
    const size_t failed = log.TextsContaining(L"in function Rerezud::CDaemonModule::LaunchProduct").size();
    EXPECT_EQ(static_cast<size_t>(kEndpoints), activation.Activations().size() + failed);
    EXPECT_THAT(module.PendingEndpoints(), IsEmpty());
}
