#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointtype.h"

#include "audio/apoinjection/apoinjector.h"
#include "audio/apoinjection/apopropertykeys.h"
#include "audio/endpoints/productkeys.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointlists.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/apoendpoints.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using FakeAudio::Op;
using FakeAudio::Store;
using FakeAudio::Value;
using RzTest::ApoEndpoints;
using RzTest::ApoRegistration;
using RzTest::kProductId;

namespace {

constexpr wchar_t kRender[] = L"{0.0.0.00000000}.{5a3c7e21-0b6d-4f8e-9c1a-2d3e4f5a6b7c}";
constexpr wchar_t kCapture[] = L"{0.0.1.00000000}.{7e8f9a0b-1c2d-4e3f-8a4b-5c6d7e8f9a0b}";

using namespace ApoInjection;

class EndpointType : public ApoEndpoints {
protected:
    EndpointType()
    {
        Add(kRender, eRender, L"0001", 1);
        Add(kCapture, eCapture, L"0002", 4);
    }
    Value Fx(const wchar_t* id, const PROPERTYKEY& key) const { return audio.Property(id, Store::Effects, key); }
    Value Device(const wchar_t* id, const PROPERTYKEY& key) const { return audio.Property(id, Store::Device, key); }
};

class WithoutApos : public ApoEndpoints {
protected:
    WithoutApos() : ApoEndpoints(std::initializer_list<int>{}) { Add(kRender, eRender, L"0001", 1); }
};

TEST_F(WithoutApos, NothingIsWrittenOrListedWhenNoKnownApoIsInstalled)
{
    EXPECT_FALSE(Rerezud::ApplyEndpointType(kRender, eRender, L"speaker", true));
    EXPECT_TRUE(audio.ChangeTexts().empty());
    std::wstring type = L"untouched";
    EXPECT_FALSE(Rerezud::GetEndpointListType(kRender, eRender, type, true));
    EXPECT_EQ(L"untouched", type);
    EXPECT_EQ(2u, log.TextsContaining(L"No APO available").size());
}

TEST_F(EndpointType, RenderEndpointGetsItsApoTheDeviceTypeAndTheConfiguredFlag)
{
    struct Case {
        const wchar_t* type;
        ULONG deviceType;
    };
    for (const Case& c : {Case{L"speaker", 1}, Case{L"headphone", 0}, Case{L"microphone", 5}}) {
        SCOPED_TRACE(testing::Message() << c.type);
        audio.AddEndpoint(kRender, eRender).DeviceString(RzTest::HardwareId(L"0001").c_str());
        EXPECT_TRUE(Rerezud::ApplyEndpointType(kRender, eRender, c.type, true));
        EXPECT_EQ(Value::UInt(c.deviceType), Fx(kRender, DeviceTypePropertyKey));
        EXPECT_EQ(Value::UInt(1), Device(kRender, Rerezud::EndpointConfiguredKey));
        EXPECT_EQ(Value::Text(kProductId), Device(kRender, ApoInstallMarkerKey));
    }
}

TEST_F(EndpointType, EachFlowGetsTheClassIdsOfTheInstalledGeneration)
{
    auto apo4 = ApoRegistration::Known(1);
    EXPECT_TRUE(Rerezud::ApplyEndpointType(kRender, eRender, L"speaker", true));
    EXPECT_TRUE(Rerezud::ApplyEndpointType(kCapture, eCapture, L"microphone", true));

    EXPECT_EQ(Value::Text(apo4.classIds[0].c_str()), Fx(kRender, PKEY_FX_StreamEffectClsid));
    EXPECT_EQ(Value::Text(apo4.classIds[1].c_str()), Fx(kRender, PKEY_FX_ModeEffectClsid));
    EXPECT_EQ(Value::Text(apo4.classIds[2].c_str()), Fx(kRender, PKEY_FX_EndpointEffectClsid));
    EXPECT_EQ(Value::Text(apo4.classIds[6].c_str()), Fx(kRender, PKEY_FX_Offload_StreamEffectClsid));
    EXPECT_EQ(Value::Text(apo4.classIds[7].c_str()), Fx(kRender, PKEY_FX_Offload_ModeEffectClsid));

    EXPECT_EQ(Value::Text(apo4.classIds[3].c_str()), Fx(kCapture, PKEY_FX_StreamEffectClsid));
    EXPECT_EQ(Value(), Fx(kCapture, PKEY_FX_ModeEffectClsid));  // all zero in this generation
    EXPECT_EQ(Value(), Fx(kCapture, PKEY_FX_Offload_StreamEffectClsid));
}

TEST_F(EndpointType, CaptureEndpointGetsItsApoAndTheConfiguredFlagButNoDeviceType)
{
    EXPECT_TRUE(Rerezud::ApplyEndpointType(kCapture, eCapture, L"speaker", true));
    EXPECT_EQ(Value::Text(ApoRegistration::Known(1).classIds[3].c_str()), Fx(kCapture, PKEY_FX_StreamEffectClsid));
    EXPECT_EQ(Value::UInt(1), Device(kCapture, Rerezud::EndpointConfiguredKey));
    EXPECT_EQ(Value(), Fx(kCapture, DeviceTypePropertyKey));
}

TEST_F(EndpointType, EndpointCarryingTheApoWithTheMarkerIsLeftAlone)
{
    InstallApos(kRender, eRender);
    audio.SetProperty(kRender, Store::Effects, DeviceTypePropertyKey, Value::UInt(0));
    int visibilityCalls = audio.Calls(Op::PolicySetEndpointVisibility);
    EXPECT_FALSE(Rerezud::ApplyEndpointType(kRender, eRender, L"speaker", true));
    EXPECT_TRUE(audio.ChangeTexts().empty());
    EXPECT_EQ(visibilityCalls, audio.Calls(Op::PolicySetEndpointVisibility));
    EXPECT_TRUE(log.TextsContaining(L"already installed").empty());
}

TEST_F(EndpointType, WithoutTheSettingsKeyTheMarkerIsEmptyAndAnEarlierInstallIsRedoneWithoutNewBackup)
{
    InstallApos(kRender, eRender, kProductId);
    Value backup = Fx(kRender, BackupKey(5));
    audio.SetProperty(kRender, Store::Effects, PKEY_FX_StreamEffectClsid, Value::Text(L"{DRIVER-EFFECT}"));

    EXPECT_TRUE(Rerezud::ApplyEndpointType(kRender, eRender, L"speaker", false));
    EXPECT_EQ(Value::Text(L""), Device(kRender, ApoInstallMarkerKey));
    EXPECT_EQ(Value::Text(ApoRegistration::Known(1).classIds[0].c_str()), Fx(kRender, PKEY_FX_StreamEffectClsid));
    EXPECT_EQ(backup, Fx(kRender, BackupKey(5)));
    EXPECT_FALSE(Rerezud::ApplyEndpointType(kRender, eRender, L"speaker", false));
}

TEST_F(EndpointType, UnknownTypeTextInstallsButWritesNoTypeAndNoFlag)
{
    EXPECT_TRUE(Rerezud::ApplyEndpointType(kRender, eRender, L"Speaker", true));
    EXPECT_EQ(Value::Text(kProductId), Device(kRender, ApoInstallMarkerKey));
    EXPECT_EQ(Value(), Fx(kRender, DeviceTypePropertyKey));
    EXPECT_EQ(Value(), Device(kRender, Rerezud::EndpointConfiguredKey));
}

// A failed installation still gets the type and the flag. A show refused once is tried
// again and the installation stands, left alone from then on; one that left a value off
// the endpoint is tried again.
TEST_F(EndpointType, FailedInstallationStillGetsItsTypeAndFlag)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        bool installed;
    };
    const Case cases[] = {
        {"refused show",
         [&] {
             audio.Fail(Op::PolicySetEndpointVisibility, S_OK, {}, 1);
             audio.FailOnce(Op::PolicySetEndpointVisibility, E_ACCESSDENIED);
         },
         true},
        {"refused stream effect",
         [&] { audio.FailOnce(Op::PolicySetPropertyValue, E_ACCESSDENIED, {.key = PKEY_FX_StreamEffectClsid}); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add(kRender, eRender, L"0001", 1);
        Add(kCapture, eCapture, L"0002", 4);
        for (const wchar_t* id : {kRender, kCapture}) {
            const bool render = id == kRender;
            c.fault();
            log.Clear();
            EXPECT_TRUE(Rerezud::ApplyEndpointType(id, render ? eRender : eCapture, L"speaker", true));
            audio.ClearFaults();
            EXPECT_EQ(1u, log.TextsContaining(L"ApoInjection::CApoInjector::Install").size());
            EXPECT_EQ(render ? Value::UInt(1) : Value(), Fx(id, DeviceTypePropertyKey));
            EXPECT_EQ(Value::UInt(1), Device(id, Rerezud::EndpointConfiguredKey));
            EXPECT_EQ(!c.installed, Rerezud::ApplyEndpointType(id, render ? eRender : eCapture, L"speaker", true));
        }
    }
}

// A show refused on every try leaves the endpoint hidden but not installed: the next
// application, once the platform accepts again, leaves it as a clean one does.
TEST_F(EndpointType, ShowRefusedOnEveryTryIsFinishedByTheNextApplication)
{
    for (const wchar_t* id : {kRender, kCapture}) {
        const EDataFlow flow = id == kRender ? eRender : eCapture;
        SCOPED_TRACE(flow);
        Add(id, flow, L"0001", 1);
        ASSERT_TRUE(Rerezud::ApplyEndpointType(id, flow, L"speaker", true));
        const std::vector<std::wstring> clean = audio.PropertyTexts(id);

        Add(id, flow, L"0001", 1);
        audio.Fail(Op::PolicySetEndpointVisibility, S_OK, {}, 1);
        audio.Fail(Op::PolicySetEndpointVisibility, E_ACCESSDENIED, {}, CApoInjector::kShowTries);
        EXPECT_TRUE(Rerezud::ApplyEndpointType(id, flow, L"speaker", true));
        EXPECT_FALSE(audio.IsVisible(id));
        audio.ClearFaults();
        EXPECT_TRUE(Rerezud::ApplyEndpointType(id, flow, L"speaker", true));
        EXPECT_EQ(clean, audio.PropertyTexts(id));
        EXPECT_FALSE(Rerezud::ApplyEndpointType(id, flow, L"speaker", true));
    }
}

TEST_F(EndpointType, EndpointThatCannotBeOpenedAfterwardsKeepsItsApoWithoutTypeOrFlag)
{
    audio.Fail(Op::GetDevice, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    EXPECT_TRUE(Rerezud::ApplyEndpointType(kRender, eRender, L"speaker", true));
    EXPECT_TRUE(Rerezud::ApplyEndpointType(kCapture, eCapture, L"microphone", true));
    for (const wchar_t* id : {kRender, kCapture}) {
        EXPECT_EQ(Value::Text(kProductId), Device(id, ApoInstallMarkerKey));
        EXPECT_EQ(Value(), Device(id, Rerezud::EndpointConfiguredKey));
    }
    EXPECT_EQ(Value(), Fx(kRender, DeviceTypePropertyKey));
}

TEST_F(EndpointType, FailedTypeWriteIsReportedAndTheFlagStillWritten)
{
    audio.Fail(Op::PolicySetPropertyValue, E_ACCESSDENIED, {.key = DeviceTypePropertyKey});
    Rerezud::SetEndpointTypeProperties(kRender, L"speaker");
    EXPECT_EQ(Value::UInt(1), Device(kRender, Rerezud::EndpointConfiguredKey));
    auto lines = log.TextsContaining(L"Rerezud::SetEndpointTypeProperties");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::wstring::npos, lines[0].find(L"SetEndpointFxProperty returned 0x80070005"));
}

// The list type is read back by the marker identity the module was built with.
TEST_F(EndpointType, ListTypeNeedsTheApoWithTheMarkerIdentityAndAListableClass)
{
    struct Case {
        const wchar_t* id;
        EDataFlow flow;
        ULONG formFactor;
        const wchar_t* installedMarker;  // null: no APO
        bool identityFlag;
        const wchar_t* type;  // null: no list type
    };
    const Case cases[] = {
        {kRender, eRender, 1, kProductId, true, L"speaker"},
        {kRender, eRender, 3, kProductId, true, L"headphone"},
        {kRender, eRender, 5, kProductId, true, nullptr},  // headset
        {kRender, eRender, 1, nullptr, true, nullptr},
        {kRender, eRender, 1, L"", true, nullptr},
        {kRender, eRender, 1, L"", false, L"speaker"},
        {kRender, eRender, 1, kProductId, false, nullptr},
        {kCapture, eCapture, 5, kProductId, true, L"microphone"},  // whatever its class
        {kCapture, eCapture, 4, L"", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "form factor " << c.formFactor << ", identity " << c.identityFlag);
        Add(c.id, c.flow, L"0001", c.formFactor);
        if (c.installedMarker != nullptr)
            InstallApos(c.id, c.flow, c.installedMarker);
        std::wstring type = L"untouched";
        EXPECT_EQ(c.type != nullptr, Rerezud::GetEndpointListType(c.id, c.flow, type, c.identityFlag));
        EXPECT_EQ(c.type != nullptr ? c.type : L"untouched", type);
    }
}

} // namespace
