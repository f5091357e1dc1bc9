#include "tests/audio/apoinjection/injectorfixture.h"

#include "common/report.h"

#include <gmock/gmock.h>

#include <chrono>

using namespace ApoInjection;
using namespace InjectorTest;
using FakeAudio::Op;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class ApoInstall : public Injector {};

const Value kDefaultModes = Value::TextVector({kDefaultProcessingMode});

// What Install does after the backup, for the render arguments: the effect values, the
// show, then the marker.
std::vector<std::wstring> InstallLines(const Args& a)
{
    return {
        Line(Store::Effects, PKEY_FX_StreamEffectClsid, Value::Text(a.stream.c_str())),
        Line(Store::Effects, PKEY_SFX_ProcessingModes_Supported_For_Streaming, kDefaultModes),
        Line(Store::Effects, PKEY_FX_ModeEffectClsid, Value::Text(a.mode.c_str())),
        Line(Store::Effects, PKEY_MFX_ProcessingModes_Supported_For_Streaming, kDefaultModes),
        Line(Store::Effects, PKEY_FX_EndpointEffectClsid, Value::Text(a.endpoint.c_str())),
        Line(Store::Effects, PKEY_EFX_ProcessingModes_Supported_For_Streaming, kDefaultModes),
        Line(Store::Effects, PKEY_FX_Offload_StreamEffectClsid, Value::Text(a.offloadStream->c_str())),
        Line(Store::Effects, PKEY_SFX_Offload_ProcessingModes_Supported_For_Streaming, kDefaultModes),
        Line(Store::Effects, PKEY_FX_Offload_ModeEffectClsid, Value::Text(a.offloadMode->c_str())),
        Line(Store::Effects, PKEY_MFX_Offload_ProcessingModes_Supported_For_Streaming, kDefaultModes),
        Line(Store::Effects, PKEY_FX_UserInterfaceClsid, Value::Text(L"")),
        Line(Store::Effects, kAudioEndpointDisableSysFx, Value::UInt(0)),
        VisibleLine(true),
        Line(Store::Device, ApoInstallMarkerKey, Value::Text(a.marker)),
    };
}

} // namespace

TEST_F(ApoInstall, BacksUpThenWritesEverythingWhileHidden)
{
    MakeDriverEndpoint();
    const Args a = RenderArgs();
    const Value sfxModes = Fx(PKEY_SFX_ProcessingModes_Supported_For_Streaming);
    const Value mfxModes = Fx(PKEY_MFX_ProcessingModes_Supported_For_Streaming);

    ASSERT_EQ(0, Install(a));

    // Rows whose endpoint key is missing write no backup.
    std::vector<std::wstring> expected = {
        VisibleLine(false),
        Line(Store::Effects, BackupKey(5), Value::Text(L"{62DC1A93-AE24-464C-A43E-452F824C4250}")),
        Line(Store::Effects, BackupKey(6), Value::Text(L"{637C490D-EEE3-4C0A-973F-371958802DA2}")),
        Line(Store::Effects, BackupKey(3), Value::Text(L"{5860E1C5-F95C-4A7A-8EC8-8AEF24F379A1}")),
        Line(Store::Effects, BackupKey(8), sfxModes),
        Line(Store::Effects, BackupKey(9), mfxModes),
        Line(Store::Effects, BackupKey(11), Value::UInt(1)),
        Line(Store::Device, ApoBackedUpFlagKey, Value::Bool(true)),
    };
    for (const std::wstring& line : InstallLines(a))
        expected.push_back(line);
    EXPECT_EQ(expected, audio.ChangeTexts());
    // The settle wait comes after the last effect write, before the endpoint is shown.
    EXPECT_THAT(waits, ElementsAre(expected.size() - 2));
    EXPECT_TRUE(audio.IsVisible(kEndpointId));
    EXPECT_THAT(log.Texts(), IsEmpty());
    EXPECT_TRUE(IsInstalled(a));
}

TEST_F(ApoInstall, SecondInstallKeepsTheFirstBackup)
{
    MakeDriverEndpoint();
    Args a = RenderArgs();
    ASSERT_EQ(0, Install(a));
    const std::vector<Value> backup = Snapshot(BackupKeys());

    // The driver rewrites its effects; the APOs are no longer installed.
    audio.SetProperty(kEndpointId, Store::Effects, PKEY_FX_StreamEffectClsid,
                      Value::Text(L"{11111111-2222-3333-4444-555555555555}"));
    audio.SetProperty(kEndpointId, Store::Effects, PKEY_SFX_ProcessingModes_Supported_For_Streaming,
                      Value::TextVector({L"{9E90EA20-B493-4FD1-A1A8-7E1361A956CF}"}));
    audio.SetProperty(kEndpointId, Store::Device, ApoInstallMarkerKey, Value::Text(L"other"));
    audio.ClearChanges();

    ASSERT_EQ(0, Install(a));
    std::vector<std::wstring> expected = {VisibleLine(false)};
    for (const std::wstring& line : InstallLines(a))
        expected.push_back(line);
    EXPECT_EQ(expected, audio.ChangeTexts());
    EXPECT_EQ(backup, Snapshot(BackupKeys()));
}

TEST_F(ApoInstall, AlreadyInstalledChangesNothing)
{
    MakeDriverEndpoint();
    const Args a = RenderArgs();
    ASSERT_EQ(0, Install(a));
    audio.ClearChanges();
    log.Clear();

    EXPECT_EQ(13, Install(a));
    EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
    EXPECT_THAT(log.Texts(), ElementsAre(L"Error 13 in function ApoInjection::CApoInjector::Install: "
                                         L"APOs on this device are already installed"));
}

// Install asks the object's own IsInstalled, with its seven arguments, and follows its
// answer whatever the endpoint holds.
TEST_F(ApoInstall, FollowsAnOverridingIsInstalled)
{
    struct Overriding : CApoInjector {
        explicit Overriding(bool answer) : CApoInjector(&Skip), answer(answer) {}
        static void Skip(unsigned) {}
        bool IsInstalled(const wchar_t* id, const wchar_t* m, const std::wstring& stream, const std::wstring& mode,
                         const std::wstring& endpoint, const std::optional<std::wstring>& offloadStream,
                         const std::optional<std::wstring>& offloadMode) override
        {
            asked.push_back({id, m, stream, mode, endpoint, offloadStream, offloadMode});
            return answer;
        }
        struct Question {
            std::wstring id, marker, stream, mode, endpoint;
            std::optional<std::wstring> offloadStream, offloadMode;
            bool operator==(const Question&) const = default;
        };
        bool answer;
        std::vector<Question> asked;
    };
    const Args a = RenderArgs();
    const Overriding::Question question{kEndpointId, a.marker,         a.stream,     a.mode,
                                        a.endpoint,  a.offloadStream, a.offloadMode};

    // Installed by its word: refused, nothing touched, on an endpoint that has nothing.
    MakeBareEndpoint();
    Overriding installed(true);
    EXPECT_EQ(13, installed.Install(kEndpointId, a.marker, a.stream, a.mode, a.endpoint, a.offloadStream,
                                    a.offloadMode));
    EXPECT_TRUE(installed.asked == std::vector<Overriding::Question>{question});
    EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
    EXPECT_EQ(0, audio.Calls(Op::CreatePolicyConfig));

    // Not installed by its word: written again over an installation that stands.
    ASSERT_EQ(0, Install(a));
    audio.ClearChanges();
    Overriding missing(false);
    EXPECT_EQ(0, missing.Install(kEndpointId, a.marker, a.stream, a.mode, a.endpoint, a.offloadStream,
                                 a.offloadMode));
    EXPECT_EQ(1u, missing.asked.size());
    std::vector<std::wstring> expected = {VisibleLine(false)};
    for (const std::wstring& line : InstallLines(a))
        expected.push_back(line);
    EXPECT_EQ(expected, audio.ChangeTexts());
}

TEST_F(ApoInstall, WritesOnlyClassIdsThatReadAsGuidsWithBothHalvesSet)
{
    MakeBareEndpoint();
    const Args apo = RenderArgs();
    Args a;
    a.stream = L"{00000000-0000-0000-0000-000000000000}";
    a.mode = L"not a class id";
    a.endpoint = L"{00000000-0000-0000-8C23-E0C0FFEE7F0E}";    // first half zero
    a.offloadStream = L"{1DA5D803-D492-4EDD-0000-000000000000}";  // second half zero
    a.offloadMode = apo.offloadMode;

    ASSERT_EQ(0, Install(a));
    EXPECT_EQ(Value::Text(apo.offloadMode->c_str()), Fx(PKEY_FX_Offload_ModeEffectClsid));
    EXPECT_EQ(kDefaultModes, Fx(PKEY_MFX_Offload_ProcessingModes_Supported_For_Streaming));
    for (const PROPERTYKEY& key : {PKEY_FX_StreamEffectClsid, PKEY_FX_ModeEffectClsid, PKEY_FX_EndpointEffectClsid,
                                   PKEY_FX_Offload_StreamEffectClsid, PKEY_SFX_ProcessingModes_Supported_For_Streaming,
                                   PKEY_MFX_ProcessingModes_Supported_For_Streaming,
                                   PKEY_EFX_ProcessingModes_Supported_For_Streaming,
                                   PKEY_SFX_Offload_ProcessingModes_Supported_For_Streaming})
        EXPECT_EQ(Value(), Fx(key)) << FakeAudio::KeyText(key);
    // The bad text is reported by the installed check, which answers false, and by the
    // writes, which leave it out.
    const wchar_t* const badFormat = L"Error 11 in function Common::GUID::StringToGuid: Guid string bad format";
    EXPECT_THAT(log.Texts(), ElementsAre(badFormat, badFormat));
}

TEST_F(ApoInstall, WithoutClassIdsStillBacksUpSwitchesEffectsOnAndMarks)
{
    MakeDriverEndpoint();
    Args a;
    a.marker = L"";  // a null marker would find this unmarked endpoint installed already
    ASSERT_EQ(0, Install(a));
    EXPECT_EQ(Value::Bool(true), Device(ApoBackedUpFlagKey));
    EXPECT_EQ(Value::Text(L"{62DC1A93-AE24-464C-A43E-452F824C4250}"), Fx(BackupKey(5)));
    EXPECT_EQ(Value::Text(L"{62DC1A93-AE24-464C-A43E-452F824C4250}"), Fx(PKEY_FX_StreamEffectClsid));
    EXPECT_EQ(Value::Text(L""), Fx(PKEY_FX_UserInterfaceClsid));
    EXPECT_EQ(Value::UInt(0), Fx(kAudioEndpointDisableSysFx));
    EXPECT_EQ(Value::Text(L""), Device(ApoInstallMarkerKey));
    // With nothing to compare, the marker alone answers.
    EXPECT_TRUE(IsInstalled(a));
    EXPECT_EQ(13, Install(a));
}

TEST_F(ApoInstall, NullEndpointIdIsRefusedWithoutTouchingTheStack)
{
    const Args a = RenderArgs();
    EXPECT_EQ(6, injector.Install(nullptr, a.marker, a.stream, a.mode, a.endpoint, a.offloadStream, a.offloadMode));
    EXPECT_EQ(6, injector.Restore(nullptr));
    EXPECT_FALSE(injector.IsInstalled(nullptr, a.marker, a.stream, a.mode, a.endpoint, a.offloadStream,
                                      a.offloadMode));
    EXPECT_EQ(0, audio.Calls(Op::CreatePolicyConfig));
    EXPECT_THAT(log.Texts(),
                ElementsAre(L"Error 6 (cannot read resource) in function ApoInjection::CApoInjector::Install",
                            L"Error 6 (cannot read resource) in function ApoInjection::CApoInjector::Restore"));
}

TEST_F(ApoInstall, NoPolicyConfigurationObjectTouchesNothing)
{
    MakeDriverEndpoint();
    audio.Fail(Op::CreatePolicyConfig, REGDB_E_CLASSNOTREG);
    const Args a = RenderArgs();
    EXPECT_EQ(16, Install(a));
    EXPECT_EQ(16, Restore());
    EXPECT_FALSE(IsInstalled(a));
    EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
    const std::wstring text = Common::HResultText(REGDB_E_CLASSNOTREG);
    const std::wstring call = L"CoCreateInstance(PolicyConfig) returned 0x80040154 (" + text + L")";
    EXPECT_THAT(log.Texts(), ElementsAre(L"Error 16 in function ApoInjection::CApoInjector::IsInstalled: " + call,
                                         L"Error 16 in function ApoInjection::CApoInjector::Install: " + call,
                                         L"Error 16 in function ApoInjection::CApoInjector::Restore: " + call,
                                         L"Error 16 in function ApoInjection::CApoInjector::IsInstalled: " + call));
}

TEST_F(ApoInstall, ProductionInjectorKeepsTheEndpointHiddenForTheSettleTime)
{
    CApoInjector production;
    const Args a = RenderArgs();
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, production.Install(kEndpointId, a.marker, a.stream, a.mode, a.endpoint, a.offloadStream,
                                    a.offloadMode));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(CApoInjector::kSettleMilliseconds - 5));
    EXPECT_TRUE(audio.IsVisible(kEndpointId));
}
