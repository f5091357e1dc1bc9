#include "tests/audio/apoinjection/injectorfixture.h"

#include "common/report.h"

#include <gmock/gmock.h>

#include <cwctype>

using namespace ApoInjection;
using namespace InjectorTest;
using FakeAudio::Op;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class ApoIsInstalled : public Injector {};

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring Unbraced(const std::wstring& text) { return text.substr(1, text.size() - 2); }

constexpr wchar_t kZero[] = L"{00000000-0000-0000-0000-000000000000}";

} // namespace

TEST_F(ApoIsInstalled, ComparesNonZeroClassIdsIgnoringCaseAndTheMarker)
{
    const Args apo = RenderArgs();
    const StoreKey stream{Store::Effects, PKEY_FX_StreamEffectClsid};
    const StoreKey mode{Store::Effects, PKEY_FX_ModeEffectClsid};
    const StoreKey offloadStream{Store::Effects, PKEY_FX_Offload_StreamEffectClsid};
    const StoreKey offloadMode{Store::Effects, PKEY_FX_Offload_ModeEffectClsid};
    const StoreKey marker{Store::Device, ApoInstallMarkerKey};
    struct Case {
        const char* name;
        std::vector<std::pair<StoreKey, Value>> stored;  // over the render ids and kMarker
        Args args;
        bool expected;
    };
    Args lowerArgs = apo;
    lowerArgs.stream = Lower(apo.stream);
    Args noOffload = apo;
    noOffload.offloadStream.reset();
    noOffload.offloadMode.reset();
    Args zeroAndEmpty = apo;
    zeroAndEmpty.stream = kZero;
    zeroAndEmpty.mode = L"";
    zeroAndEmpty.offloadStream = L"";
    Args emptyMarker = apo;
    emptyMarker.marker = L"";
    Args nullMarker = apo;
    nullMarker.marker = nullptr;
    const Case cases[] = {
        {"as written by Install", {}, apo, true},
        {"stored in lower case", {{stream, Value::Text(Lower(apo.stream).c_str())}}, apo, true},
        {"expected in lower case", {}, lowerArgs, true},
        {"stored without braces", {{stream, Value::Text(Unbraced(apo.stream).c_str())}}, apo, false},
        {"another class id", {{mode, Value::Text(apo.stream.c_str())}}, apo, false},
        {"class id of another kind", {{stream, Value::UInt(1)}}, apo, false},
        {"class id absent", {{offloadMode, Value()}}, apo, false},
        {"absent optional ids are not compared", {{offloadStream, Value()}, {offloadMode, Value()}}, noOffload, true},
        {"zero and empty ids are not compared",
         {{stream, Value()}, {mode, Value::Text(L"driver")}, {offloadStream, Value()}},
         zeroAndEmpty,
         true},
        {"marker ignoring case", {{marker, Value::Text(L"TORVANE.QUELLAN")}}, apo, true},
        {"another marker", {{marker, Value::Text(L"Torvane.Quellan2")}}, apo, false},
        {"marker of another kind", {{marker, Value::UInt(0)}}, apo, false},
        {"empty marker, none stored", {{marker, Value()}}, emptyMarker, false},
        {"empty marker, empty stored", {{marker, Value::Text(L"")}}, emptyMarker, true},
        {"null marker, none stored", {{marker, Value()}}, nullMarker, true},
        {"null marker, empty stored", {{marker, Value::Text(L"")}}, nullMarker, true},
        {"null marker, one stored", {}, nullMarker, false},
    };
    for (const Case& c : cases) {
        MakeBareEndpoint();
        audio.At(kEndpointId)
            .FxProperty(stream.key, Value::Text(apo.stream.c_str()))
            .FxProperty(mode.key, Value::Text(apo.mode.c_str()))
            .FxProperty(PKEY_FX_EndpointEffectClsid, Value::Text(apo.endpoint.c_str()))
            .FxProperty(offloadStream.key, Value::Text(apo.offloadStream->c_str()))
            .FxProperty(offloadMode.key, Value::Text(apo.offloadMode->c_str()))
            .Property(marker.key, Value::Text(kMarker));
        for (const auto& [k, v] : c.stored)
            audio.SetProperty(kEndpointId, k.store, k.key, v);
        EXPECT_EQ(c.expected, IsInstalled(c.args)) << c.name;
    }
    EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
    EXPECT_THAT(log.Texts(), IsEmpty());
}

TEST_F(ApoIsInstalled, ClassIdThatIsNoGuidIsAnInvalidParameter)
{
    Args a = RenderArgs();
    a.offloadMode = L"{776C9858-8E0B-4984}";
    EXPECT_FALSE(IsInstalled(a));
    EXPECT_EQ(0, audio.Calls(Op::CreatePolicyConfig));
    EXPECT_THAT(log.Texts(), ElementsAre(L"Error 11 in function Common::GUID::StringToGuid: Guid string bad format"));
}

TEST_F(ApoIsInstalled, FailedReadAnswersNotInstalled)
{
    const Args a = RenderArgs();
    ASSERT_EQ(0, Install(a));
    log.Clear();
    audio.FailOnce(Op::PolicyGetPropertyValue, E_ACCESSDENIED, {.endpoint = {}, .key = ApoInstallMarkerKey});
    EXPECT_FALSE(IsInstalled(a));
    EXPECT_THAT(log.Texts(), ElementsAre(L"Error 6 in function ApoInjection::CApoInjector::IsInstalled: "
                                         L"IPolicyConfig::GetPropertyValue returned 0x80070005 (" +
                                         std::wstring(Common::HResultText(E_ACCESSDENIED)) + L")"));
    EXPECT_TRUE(IsInstalled(a));
}
