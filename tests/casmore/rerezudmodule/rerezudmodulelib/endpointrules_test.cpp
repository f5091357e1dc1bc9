#include "audio/endpoints/endpointkeys.h"
#include "audio/endpoints/productkeys.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointrules.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"

#include <gtest/gtest.h>

#include <optional>

using FakeAudio::Op;
using FakeAudio::Value;
using Rerezud::IsExcludedCaptureEndpoint;
using Rerezud::IsExcludedEndpoint;

namespace {

const wchar_t kRender[] = L"{0.0.0.00000000}.{3b9e2a71-5d0c-4f6e-8a1b-9c2d7e4f6a80}";
const wchar_t kCapture[] = L"{0.0.1.00000000}.{e0a4c6d2-8b1f-4a3e-9d5c-71b2f3a4c5d6}";
const wchar_t kPlainId[] = L"{1}.HDAUDIO\\FUNC_01&VEN_8086&DEV_2812&SUBSYS_80860101&REV_1000\\5&2C4F3E1&0&0201";

class EndpointRules : public FakeAudio::Test {};

} // namespace

TEST_F(EndpointRules, DataFlowComesFromIMMEndpoint)
{
    audio.AddEndpoint(kRender, eRender);
    audio.AddEndpoint(kCapture, eCapture);
    auto render = audio.OpenDevice(kRender), capture = audio.OpenDevice(kCapture);
    EDataFlow flow = eAll;
    EXPECT_EQ(S_OK, Rerezud::GetEndpointDataFlow(render.Get(), &flow));
    EXPECT_EQ(eRender, flow);
    EXPECT_EQ(S_OK, Rerezud::GetEndpointDataFlow(capture.Get(), &flow));
    EXPECT_EQ(eCapture, flow);

    flow = eAll;
    audio.FailOnce(Op::QueryEndpoint, E_NOINTERFACE);
    EXPECT_EQ(E_NOINTERFACE, Rerezud::GetEndpointDataFlow(render.Get(), &flow));
    audio.FailOnce(Op::GetDataFlow, E_FAIL);
    EXPECT_EQ(E_FAIL, Rerezud::GetEndpointDataFlow(render.Get(), &flow));
    EXPECT_EQ(eAll, flow);
}

TEST_F(EndpointRules, MirroringEndpointByItsAdapterName)
{
    struct {
        std::optional<Value> name;
        bool expected;
    } cases[] = {
        {Value::Text(L"Quellan Mirroring Adapter"), true},
        {Value::Text(L"my QUELLAN MIRRORING device"), true},
        {Value::Text(L"Quellan mirror"), false},
        {Value::Text(nullptr), false},
        {Value::UInt(1), false},
        {std::nullopt, false},
    };
    audio.AddEndpoint(kRender, eRender);
    for (const auto& c : cases) {
        audio.SetProperty(kRender, FakeAudio::Store::Device, kAdapterNameKey, c.name.value_or(Value()));
        EXPECT_EQ(c.expected, Rerezud::IsMirroringEndpoint(kRender)) << c.name.value_or(Value()).ToString();
    }
    audio.At(kRender).Property(kAdapterNameKey, Value::Text(L"Quellan mirroring"));
    EXPECT_FALSE(Rerezud::IsMirroringEndpoint(nullptr));
    EXPECT_FALSE(Rerezud::IsMirroringEndpoint(L"{no such endpoint}"));
    audio.FailOnce(Op::OpenPropertyStore, E_ACCESSDENIED);
    EXPECT_FALSE(Rerezud::IsMirroringEndpoint(kRender));
}

TEST_F(EndpointRules, ExclusionByHardwareIdOrProperty)
{
    struct {
        const wchar_t* hardwareId;
        std::optional<Value> property;
        bool excluded;
        bool captureExcluded;
    } cases[] = {
        // Realtek codecs, in either case.
        {L"{1}.HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256&SUBSYS_10280A20\\1", std::nullopt, true, true},
        {L"HDAUDIO\\FUNC_01&ven_10ec&DEV_0256\\1", std::nullopt, true, true},
        {L"HDAUDIO\\FUNC_01&VEN_8086&DEV_2812&SUBSYS_1028&Rev_10EC\\1", std::nullopt, true, true},
        // Excluded USB ids, only when written in upper case.
        {L"{1}.USB\\VID_2E7A&PID_0102&MI_00\\7&1&0&0000", std::nullopt, true, true},
        {L"{1}.USB\\VID_2E7A&PID_0202\\7&1&0&0000", Value::UInt(0), true, true},
        {L"{1}.USB\\vid_2e7a&pid_0102&MI_00\\7&1&0&0000", std::nullopt, false, false},
        // The exclusion property.
        {kPlainId, std::nullopt, false, false},
        {kPlainId, Value::UInt(0), false, false},
        {kPlainId, Value::UInt(1), true, true},
        {kPlainId, Value::UInt(2), true, false},
        {kPlainId, Value::UInt(65536), true, false},
        {kPlainId, Value::UShort(1), false, false},
        {kPlainId, Value::Int(1), false, false},
        {kPlainId, Value::Text(L"1"), false, false},
    };
    audio.AddEndpoint(kRender, eRender);
    for (const auto& c : cases) {
        audio.SetProperty(kRender, FakeAudio::Store::Device, ExclusionPropertyKey, c.property.value_or(Value()));
        const std::wstring what = c.hardwareId + (L" " + c.property.value_or(Value()).ToString());
        EXPECT_EQ(c.excluded, IsExcludedEndpoint(c.hardwareId, kRender)) << testing::PrintToString(what);
        EXPECT_EQ(c.captureExcluded, IsExcludedCaptureEndpoint(c.hardwareId, kRender))
            << testing::PrintToString(what);
    }

    // Without an endpoint, or when its property cannot be read, only the hardware id counts.
    audio.At(kRender).Property(ExclusionPropertyKey, Value::UInt(1));
    EXPECT_FALSE(IsExcludedEndpoint(kPlainId, nullptr));
    EXPECT_FALSE(IsExcludedCaptureEndpoint(kPlainId, L"{no such endpoint}"));
    audio.Fail(Op::OpenPropertyStore, E_ACCESSDENIED);
    EXPECT_FALSE(IsExcludedEndpoint(kPlainId, kRender));
    EXPECT_FALSE(IsExcludedCaptureEndpoint(kPlainId, kRender));
    EXPECT_TRUE(IsExcludedEndpoint(L"HDAUDIO\\FUNC_01&VEN_10EC\\1", kRender));
}
