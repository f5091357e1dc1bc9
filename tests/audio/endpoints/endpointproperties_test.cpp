#include "audio/endpoints/endpointkeys.h"
#include "audio/endpoints/endpointproperties.h"
#include "common/propvariant.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

using FakeAudio::Op;
using FakeAudio::Value;
using testing::ElementsAre;

namespace {

const wchar_t kId[] = L"{0.0.0.00000000}.{5c7c8e3a-2f7e-4a8e-9d3b-1c2d3e4f5a6b}";
const PROPERTYKEY kOwnKey = {{0x6A1F2C3D, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}}, 4};

class EndpointProperties : public FakeAudio::Test {
protected:
    FakeAudio::Endpoint endpoint = audio.AddEndpoint(kId, eRender);
};

} // namespace

TEST_F(EndpointProperties, SetEndpointFxPropertyWritesTheChosenStore)
{
    Value three = Value::UInt(3), empty;
    EXPECT_EQ(0, SetEndpointFxProperty(kId, true, kOwnKey, &three.Get()));
    EXPECT_EQ(0, SetEndpointFxProperty(kId, false, kOwnKey, &three.Get()));
    EXPECT_EQ(1, SetEndpointFxProperty(kId, true, kOwnKey, &empty.Get()));
    const std::wstring key = L" {6A1F2C3D-1111-4222-8333-444455556666},4 = ";
    EXPECT_THAT(audio.ChangeTexts(), ElementsAre(kId + (L" fx" + key) + L"ui4 3", kId + (L" device" + key) + L"ui4 3",
                                                 kId + (L" fx" + key) + L"empty"));
    // A fresh policy object for every write.
    EXPECT_EQ(3, audio.Calls(Op::CreatePolicyConfig));
}

TEST_F(EndpointProperties, SetEndpointFxPropertyPassesFailuresOn)
{
    Value three = Value::UInt(3);
    EXPECT_EQ(E_POINTER, SetEndpointFxProperty(nullptr, true, kOwnKey, &three.Get()));
    EXPECT_EQ(E_POINTER, SetEndpointFxProperty(kId, true, kOwnKey, nullptr));
    EXPECT_EQ(0, audio.Calls(Op::CreatePolicyConfig));

    audio.FailOnce(Op::CreatePolicyConfig, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, SetEndpointFxProperty(kId, true, kOwnKey, &three.Get()));
    audio.FailOnce(Op::PolicySetPropertyValue, E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, SetEndpointFxProperty(kId, true, kOwnKey, &three.Get()));
    EXPECT_EQ(E_NOTFOUND, SetEndpointFxProperty(L"{no such endpoint}", true, kOwnKey, &three.Get()));
    EXPECT_TRUE(audio.Changes().empty());
}

TEST_F(EndpointProperties, GetDevicePropertyTellsPresentFromAbsent)
{
    endpoint.Property(kOwnKey, Value::Text(L"present"));
    auto device = audio.OpenDevice(kId);
    Common::UniquePropVariant value;
    EXPECT_EQ(0, GetDeviceProperty(device.Get(), kOwnKey, value.Put()));
    EXPECT_EQ(Value::Text(L"present"), Value(value.Get()));
    EXPECT_EQ(1, GetDeviceProperty(device.Get(), kFormFactorKey, value.Put()));
    EXPECT_EQ(VT_EMPTY, value.Type());
    // Effects-store values are not in the endpoint's property store.
    audio.SetProperty(kId, FakeAudio::Store::Effects, kFormFactorKey, Value::UInt(1));
    EXPECT_EQ(1, GetDeviceProperty(device.Get(), kFormFactorKey, value.Put()));

    EXPECT_EQ(E_POINTER, GetDeviceProperty(nullptr, kOwnKey, value.Put()));
    audio.FailOnce(Op::OpenPropertyStore, E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, GetDeviceProperty(device.Get(), kOwnKey, value.Put()));
    audio.FailOnce(Op::StoreGetValue, E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, GetDeviceProperty(device.Get(), kOwnKey, value.Put()));
}

TEST_F(EndpointProperties, GetDevicePropertyByIdOpensTheEndpoint)
{
    endpoint.Property(kOwnKey, Value::UInt(1));
    Common::UniquePropVariant value;
    EXPECT_EQ(0, GetDevicePropertyById(kId, kOwnKey, value.Put()));
    EXPECT_EQ(Value::UInt(1), Value(value.Get()));
    EXPECT_EQ(1, GetDevicePropertyById(kId, kFormFactorKey, value.Put()));

    // An id that opens no endpoint fails and leaves the value as it was.
    value.Put()->vt = VT_I4;
    value.Address()->lVal = 42;
    EXPECT_EQ(E_NOTFOUND, GetDevicePropertyById(L"{no such endpoint}", kOwnKey, value.Address()));
    EXPECT_EQ(Value::Int(42), Value(value.Get()));
    audio.FailOnce(Op::CreateEnumerator, CO_E_NOTINITIALIZED);
    EXPECT_EQ(CO_E_NOTINITIALIZED, GetDevicePropertyById(kId, kOwnKey, value.Address()));
    EXPECT_EQ(E_POINTER, GetDevicePropertyById(nullptr, kOwnKey, value.Put()));
}

TEST_F(EndpointProperties, GetEndpointFormFactorTakesOnlyAnUnsignedValue)
{
    struct Case {
        std::optional<Value> stored;
        HRESULT result;
        UINT32 formFactor;
    } cases[] = {
        {Value::UInt(3), S_OK, 3},
        {std::nullopt, E_UNEXPECTED, 99},
        {Value::UShort(3), E_UNEXPECTED, 99},
        {Value::Text(L"3"), E_UNEXPECTED, 99},
    };
    for (const Case& c : cases) {
        audio.SetProperty(kId, FakeAudio::Store::Device, kFormFactorKey, c.stored.value_or(Value()));
        auto device = audio.OpenDevice(kId);
        UINT32 formFactor = 99;
        EXPECT_EQ(c.result, GetEndpointFormFactor(device.Get(), &formFactor)) << c.stored.value_or(Value()).ToString();
        EXPECT_EQ(c.formFactor, formFactor);
    }
    auto device = audio.OpenDevice(kId);
    UINT32 formFactor = 99;
    audio.FailOnce(Op::OpenPropertyStore, E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, GetEndpointFormFactor(device.Get(), &formFactor));
    EXPECT_EQ(E_POINTER, GetEndpointFormFactor(nullptr, &formFactor));
    EXPECT_EQ(99u, formFactor);
}

TEST_F(EndpointProperties, GetDeviceStringPropertyPrefersKey39ThenKey2)
{
    const wchar_t* kNew = L"{1}.HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256&SUBSYS_10280A20&REV_1000\\4&1A2B3C4D&0&0001";
    const wchar_t* kOld = L"HDAUDIO\\FUNC_01&VEN_8086&DEV_2812\\1";
    struct Case {
        std::optional<Value> key39, key2;
        HRESULT result;
        const wchar_t* text;  // null: no text
    } cases[] = {
        {Value::Text(kNew), Value::Text(kOld), S_OK, kNew},
        {std::nullopt, Value::Text(kOld), S_OK, kOld},
        {Value::UInt(5), Value::Text(kOld), S_OK, kOld},
        // A string value holding no text counts as no string.
        {Value::Text(nullptr), Value::Text(kOld), S_OK, kOld},
        {std::nullopt, std::nullopt, 1, nullptr},
        {std::nullopt, Value::UInt(5), 0, nullptr},
    };
    for (const Case& c : cases) {
        audio.SetProperty(kId, FakeAudio::Store::Device, kDeviceStringKey, c.key39.value_or(Value()));
        audio.SetProperty(kId, FakeAudio::Store::Device, kDeviceStringFallbackKey, c.key2.value_or(Value()));
        auto device = audio.OpenDevice(kId);
        wchar_t* text = reinterpret_cast<wchar_t*>(1);
        EXPECT_EQ(c.result, GetDeviceStringProperty(device.Get(), &text));
        if (c.text == nullptr) {
            EXPECT_EQ(nullptr, text);
        } else {
            ASSERT_NE(nullptr, text);
            EXPECT_STREQ(c.text, text);
            free(text);
        }
    }
}

TEST_F(EndpointProperties, GetDeviceStringPropertyFailuresLeaveTheOutputAlone)
{
    endpoint.Property(kDeviceStringFallbackKey, Value::Text(L"old"));
    auto device = audio.OpenDevice(kId);
    wchar_t sentinel[] = L"untouched";
    wchar_t* text = sentinel;

    audio.FailOnce(Op::OpenPropertyStore, E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, GetDeviceStringProperty(device.Get(), &text));
    // A failing first read ends it: key 2 is not tried.
    audio.FailOnce(Op::StoreGetValue, E_OUTOFMEMORY, {.key = kDeviceStringKey});
    int reads = audio.Calls(Op::StoreGetValue);
    EXPECT_EQ(E_OUTOFMEMORY, GetDeviceStringProperty(device.Get(), &text));
    EXPECT_EQ(reads + 1, audio.Calls(Op::StoreGetValue));
    audio.FailOnce(Op::OpenPropertyStore, E_ACCESSDENIED, {.endpoint = kId});
    audio.FailOnce(Op::StoreGetValue, E_FAIL, {.key = kDeviceStringFallbackKey});
    EXPECT_EQ(E_ACCESSDENIED, GetDeviceStringProperty(device.Get(), &text));
    EXPECT_EQ(E_FAIL, GetDeviceStringProperty(device.Get(), &text));
    EXPECT_EQ(sentinel, text);
    EXPECT_EQ(E_POINTER, GetDeviceStringProperty(nullptr, &text));
}
