#include "audio/endpoints/endpointclass.h"
#include "audio/endpoints/endpointkeys.h"
#include "audio/endpoints/productkeys.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

using FakeAudio::Op;
using FakeAudio::Value;

namespace {

const wchar_t kId[] = L"{0.0.0.00000000}.{7d1e5f0a-0c55-4c8e-a0a4-2b6f1a9e3c21}";

struct Case {
    const char* what;
    std::optional<Value> deviceType;
    std::optional<Value> formFactor;
    std::vector<std::pair<DWORD, Value>> flags;
    EndpointClass expected;
};

class Classification : public FakeAudio::Test {
protected:
    void SetUpEndpoint(const Case& c)
    {
        auto e = audio.AddEndpoint(kId, eRender);
        if (c.deviceType)
            e.FxProperty(DeviceTypePropertyKey, *c.deviceType);
        if (c.formFactor)
            e.Property(kFormFactorKey, *c.formFactor);
        for (const auto& [pid, value] : c.flags)
            e.FxProperty({FxFlagPropertySet, pid}, value);
    }
};

const Value kSet = Value::UInt(1);

} // namespace

TEST_F(Classification, DeviceTypeThenFormFactorThenFlags)
{
    const Case cases[] = {
        // The device type decides at once, whatever the form factor and flags say.
        {"type 0", Value::UInt(0), Value::UInt(1), {{1, kSet}, {49, kSet}}, 3},
        {"type 1 is not refined", Value::UInt(1), Value::UInt(1), {{1, kSet}, {6, kSet}}, 1},
        {"type 5", Value::UInt(5), Value::UInt(3), {}, 4},
        {"type 2", Value::UInt(2), std::nullopt, {}, 11},
        {"type 3", Value::UInt(3), std::nullopt, {}, 8},
        {"type 4", Value::UInt(4), std::nullopt, {}, 2},
        {"type 6", Value::UInt(6), std::nullopt, {}, 2},
        {"type 7", Value::UInt(7), std::nullopt, {}, 12},
        {"type 9", Value::UInt(9), std::nullopt, {}, 13},
        {"type 10", Value::UInt(10), std::nullopt, {}, 14},
        // No usable device type: the form factor.
        {"type 8", Value::UInt(8), Value::UInt(3), {}, 3},
        {"type 11", Value::UInt(11), Value::UInt(5), {}, 5},
        {"type as VT_I4", Value::Int(0), Value::UInt(3), {}, 3},
        {"headphones", std::nullopt, Value::UInt(3), {{1, kSet}}, 3},
        {"headset", std::nullopt, Value::UInt(5), {}, 5},
        {"handset", std::nullopt, Value::UInt(6), {}, 6},
        {"remote network device", std::nullopt, Value::UInt(0), {}, 0},
        {"unknown form factor", std::nullopt, Value::UInt(10), {}, 10},
        // A driver's value beyond the Windows form factors is not one of the own classes.
        {"form factor 11", std::nullopt, Value::UInt(11), {}, 10},
        {"form factor 13", std::nullopt, Value::UInt(13), {}, 10},
        {"form factor 0xFFFFFFFF", std::nullopt, Value::UInt(0xFFFFFFFF), {}, 10},
        // Speaker endpoints and their flags.
        {"speakers", std::nullopt, Value::UInt(1), {}, 1},
        {"flags 1 and 49", std::nullopt, Value::UInt(1), {{1, kSet}, {49, kSet}}, 13},
        {"flags 4 and 49", std::nullopt, Value::UInt(1), {{4, kSet}, {49, kSet}}, 13},
        {"flag 4", std::nullopt, Value::UInt(1), {{4, kSet}}, 3},
        {"flag 6", std::nullopt, Value::UInt(1), {{6, kSet}}, 11},
        {"flag 1 beats flag 6", std::nullopt, Value::UInt(1), {{1, kSet}, {6, kSet}}, 3},
        {"flag 49 alone", std::nullopt, Value::UInt(1), {{49, kSet}}, 1},
        {"flag value 2", std::nullopt, Value::UInt(1), {{1, Value::UInt(2)}}, 1},
        {"flag as VT_I4", std::nullopt, Value::UInt(1), {{1, Value::Int(1)}}, 1},
        {"flag as VT_BOOL", std::nullopt, Value::UInt(1), {{4, Value::Bool(true)}}, 1},
        // An unreadable form factor counts as speakers.
        {"no form factor", std::nullopt, std::nullopt, {}, 1},
        {"no form factor, flag 1", std::nullopt, std::nullopt, {{1, kSet}}, 3},
        {"form factor as VT_UI2", std::nullopt, Value::UShort(3), {{6, kSet}}, 11},
        // Microphone endpoints.
        {"microphone", std::nullopt, Value::UInt(4), {{1, kSet}}, 4},
        {"flag 17", std::nullopt, Value::UInt(4), {{17, kSet}}, 12},
        {"flag 17 value 2", std::nullopt, Value::UInt(4), {{17, Value::UInt(2)}}, 4},
    };
    for (const Case& c : cases) {
        SetUpEndpoint(c);
        EXPECT_EQ(c.expected, ClassifyEndpointById(kId)) << c.what;
        auto device = audio.OpenDevice(kId);
        EXPECT_EQ(c.expected, ClassifyEndpoint(device.Get())) << c.what;
    }
}

TEST_F(Classification, WhatCannotBeReadBecomesAClass)
{
    struct Failure {
        const char* what;
        Op op;
        FakeAudio::FaultFilter filter;
        Case endpoint;
    } failures[] = {
        {"no id: no effects-store reads", Op::DeviceGetId, {}, {"", Value::UInt(0), Value::UInt(1), {{1, kSet}}, 1}},
        {"no policy object", Op::CreatePolicyConfig, {}, {"", Value::UInt(0), Value::UInt(5), {}, 5}},
        {"device type unreadable",
         Op::PolicyGetPropertyValue,
         {.key = DeviceTypePropertyKey},
         {"", Value::UInt(0), Value::UInt(1), {{4, kSet}}, 3}},
        {"flag unreadable",
         Op::PolicyGetPropertyValue,
         {.key = PROPERTYKEY{FxFlagPropertySet, 49}},
         {"", std::nullopt, Value::UInt(1), {{1, kSet}, {49, kSet}}, 3}},
        {"store does not open", Op::OpenPropertyStore, {}, {"", std::nullopt, Value::UInt(4), {{1, kSet}}, 3}},
        {"form factor unreadable", Op::StoreGetValue, {}, {"", std::nullopt, Value::UInt(4), {}, 1}},
    };
    for (const Failure& f : failures) {
        SetUpEndpoint(f.endpoint);
        audio.Fail(f.op, E_FAIL, f.filter);
        EXPECT_EQ(f.endpoint.expected, ClassifyEndpointById(kId)) << f.what;
        audio.ClearFaults();
    }

    EXPECT_EQ(10u, ClassifyEndpointById(L"{0.0.0.00000000}.{no such endpoint}"));
    EXPECT_EQ(10u, ClassifyEndpointById(nullptr));
    audio.FailOnce(Op::CreateEnumerator, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(10u, ClassifyEndpointById(kId));

    EXPECT_EQ(1u, ClassifyEndpoint(nullptr));
    EXPECT_EQ(10u, ClassifyByFxDeviceType(nullptr));
    EXPECT_EQ(1u, ClassifySpeakers(nullptr));
    EXPECT_EQ(4u, ClassifyMicrophone(nullptr));
}

TEST_F(Classification, ByIdWorksOnANotificationThread)
{
    audio.AddEndpoint(kId, eRender).FormFactor(3);
    EndpointClass result = 99;
    // Windows' notification threads are in the MTA; CoInitialize there fails with
    // RPC_E_CHANGED_MODE and the MTA stays as it was.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        result = ClassifyEndpointById(kId);
        CoUninitialize();
    }).join();
    EXPECT_EQ(3u, result);
}

TEST(ClassificationKeys, OnlyTheKeysClassificationReads)
{
    const GUID other = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    struct {
        PROPERTYKEY key;
        bool expected;
    } cases[] = {
        {kFormFactorKey, true},
        {DeviceTypePropertyKey, true},
        {{FxFlagPropertySet, 1}, true},
        {{FxFlagPropertySet, 4}, true},
        {{FxFlagPropertySet, 6}, true},
        {{FxFlagPropertySet, 17}, true},
        {{FxFlagPropertySet, 49}, true},
        {{FxFlagPropertySet, 2}, false},
        {{FxFlagPropertySet, 0}, false},
        {{other, 0}, false},
        {{kFormFactorKey.fmtid, 5}, false},
        {{other, 49}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IsClassificationPropertyKey(c.key)) << FakeAudio::KeyText(c.key);
}

TEST(DeviceTypeByName, HoldsExactlyTheThreeListTypes)
{
    const std::map<std::wstring, DeviceType> expected = {{L"headphone", 0}, {L"speaker", 1}, {L"microphone", 5}};
    EXPECT_EQ(expected, DeviceTypeByName);
    EXPECT_EQ(DeviceTypeByName.end(), DeviceTypeByName.find(L"Headphone"));
}
