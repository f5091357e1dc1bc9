#include "audio/endpoints/cominitguard.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/impulseresponsedatabase.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/smartpresetcontroller.h"
#include "tests/fakes/settingsserver/fakezdsserver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Rerezud::CSmartPresetController;
using Rerezud::SmartEntryGuid;
using RzFake::CFakeZdsServer;
using RzFake::FakeZdsSetting;
using RzFake::GuidText;
using RzFake::ZdsGeneration;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr GUID kEntryA = {0x5a1e0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x01}};
constexpr GUID kEntryB = {0x5a1e0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x02}};
constexpr GUID kEntryC = {0x5a1e0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x03}};

// Vendor codes by the features of their rows: 14 has 1; 7 has 1 and 3; 4 has 1, 3 and 2;
// 2 has 0 and 1.
constexpr uint16_t kNoVendor = 0;
constexpr uint16_t kEntryOnly = 14;
constexpr uint16_t kEntryAndUpload = 7;
constexpr uint16_t kEnforcing = 4;

// Server setting ids of the current generation.
constexpr int32_t kLevelId = 131;
constexpr int32_t kModeId = 130;

std::string ModeWrite(const GUID& entry, uint32_t mode)
{
    return "Item.PutUInt(" + GuidText(entry) + "/130, " + std::to_string(mode) + ")";
}

std::string LevelWrite(const GUID& entry, const std::string& level)
{
    return "Item.PutFloat(" + GuidText(entry) + "/131, " + level + ")";
}

std::string AddSmartEntry()
{
    return "Server.AddEntry(Smart, " + GuidText(SmartEntryGuid) + ")";
}

std::vector<std::string> SpeakerWrites(const GUID& entry)
{
    return {ModeWrite(entry, 0), LevelWrite(entry, "-10")};
}

std::vector<std::string> HeadphoneWrites(const GUID& entry)
{
    return {ModeWrite(entry, 1), LevelWrite(entry, "-1.5")};
}

FakeZdsSetting UIntSetting(uint32_t value)
{
    FakeZdsSetting s;
    s.uintValue = value;
    return s;
}

FakeZdsSetting FloatSetting(float value)
{
    FakeZdsSetting s;
    s.floatValue = value;
    return s;
}

// A current-generation server holding two entries, the first one current, and a
// controller that is destroyed before it.
class SmartPresetTest : public testing::Test {
protected:
    SmartPresetTest()
    {
        server.AddEntry(L"First", kEntryA);
        server.AddEntry(L"Second", kEntryB);
    }

    // Whether a client holds any of the server's objects.
    bool ClientHeld() const { return server.OutstandingReferences() > idleReferences; }
    void Initialize(uint16_t vendor) { controller->Initialize(vendor, L"Torvane.Quellan"); }
    std::vector<std::string> Writes() const { return server.CallsStartingWith("Item.Put"); }
    std::vector<std::string> GlobalWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string& call : Writes()) {
            if (call.find("(global/") != std::string::npos)
                writes.push_back(call);
        }
        return writes;
    }

    ComInitGuard com{CoInitializeEx(nullptr, COINIT_MULTITHREADED)};
    CFakeZdsServer server{ZdsGeneration::Current};
    const long idleReferences = server.OutstandingReferences();  // the registration's own
    std::unique_ptr<CSmartPresetController> controller = std::make_unique<CSmartPresetController>();
};

TEST_F(SmartPresetTest, WithoutFeature2NoClientIsKeptAndPresetsWriteNothing)
{
    const struct {
        uint16_t vendor;
        bool opensClient;
    } cases[] = {{kNoVendor, false}, {20, false}, {2, true}, {kEntryOnly, true}, {kEntryAndUpload, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vendor " << c.vendor);
        controller = std::make_unique<CSmartPresetController>();
        server.ClearCalls();
        Initialize(c.vendor);
        EXPECT_FALSE(controller->IsEnabled());
        EXPECT_EQ(c.opensClient, !server.CallsStartingWith("Factory.CreateInstance").empty());
        EXPECT_THAT(server.CallsStartingWith("Server.Subscribe"), IsEmpty());
        EXPECT_FALSE(ClientHeld()) << "the client outlived Initialize";

        server.ClearCalls();
        controller->ApplyPreset(1);
        controller->ApplyPreset(3);
        controller->Uninitialize();
        EXPECT_THAT(server.Calls(), IsEmpty());
    }
}

TEST_F(SmartPresetTest, MissingSmartEntryIsAddedWithTheSpeakerPreset)
{
    Initialize(kEntryOnly);

    EXPECT_THAT(server.CallsStartingWith("Server.Open"), ElementsAre("Server.Open(Torvane.Quellan)"));
    EXPECT_THAT(server.CallsStartingWith("Server.GetEntryAt"),
                ElementsAre("Server.GetEntryAt(0)", "Server.GetEntryAt(1)"));
    EXPECT_THAT(server.CallsStartingWith("Server.AddEntry"), ElementsAre(AddSmartEntry()));
    EXPECT_EQ(SpeakerWrites(SmartEntryGuid), Writes());
    const auto entries = server.Entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(L"Smart", entries[2].name);
    EXPECT_EQ(0u, server.EntrySetting(SmartEntryGuid, kModeId).uintValue);
    EXPECT_EQ(-10.0f, server.EntrySetting(SmartEntryGuid, kLevelId).floatValue);
}

TEST_F(SmartPresetTest, EntryCountThatCannotBeReadCountsAsMissing)
{
    server.AddEntry(L"Smart", SmartEntryGuid);
    server.Fail("Server.GetEntryCount", E_FAIL);
    Initialize(kEntryOnly);
    EXPECT_THAT(server.CallsStartingWith("Server.GetEntryAt"), IsEmpty());
    EXPECT_THAT(server.CallsStartingWith("Server.AddEntry"), ElementsAre(AddSmartEntry()));
}

TEST_F(SmartPresetTest, PresentSmartEntryGetsItsLevelBackOnlyWhenBothPresetSettingsAreZero)
{
    const struct {
        float level;
        uint32_t mode;
        const char* failing;  // a read that fails
        bool repaired;
    } cases[] = {
        {0.0f, 0, nullptr, true},
        {-1.5f, 0, nullptr, false},
        {0.0f, 1, nullptr, false},
        {0.0f, 0, "Item.GetFloat", false},  // reads as -1.0
        {0.0f, 0, "Item.GetUInt", false},   // reads as 0xFFFFFFFF
    };
    // The entry stands third of four.
    server.AddEntry(L"Smart", SmartEntryGuid);
    server.AddEntry(L"Third", kEntryC);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << ", " << c.mode << ", " << (c.failing ? c.failing : "-"));
        server.SetEntrySetting(SmartEntryGuid, kLevelId, FloatSetting(c.level));
        server.SetEntrySetting(SmartEntryGuid, kModeId, UIntSetting(c.mode));
        server.ClearFailures();
        if (c.failing)
            server.Fail(c.failing, E_FAIL);
        server.ClearCalls();
        controller = std::make_unique<CSmartPresetController>();
        Initialize(kEntryOnly);
        // The search stops at the entry: no position 3.
        EXPECT_THAT(server.CallsStartingWith("Server.GetEntryAt"),
                    ElementsAre("Server.GetEntryAt(0)", "Server.GetEntryAt(1)", "Server.GetEntryAt(2)"));
        EXPECT_THAT(server.CallsStartingWith("Server.AddEntry"), IsEmpty());
        if (c.repaired)
            EXPECT_THAT(Writes(), ElementsAre(LevelWrite(SmartEntryGuid, "-10")));
        else
            EXPECT_THAT(Writes(), IsEmpty());
    }
}

TEST_F(SmartPresetTest, DatabaseIsUploadedOnceWhenTheUploadStateReadsZero)
{
    const std::string on = "Item.PutBool(global/380, -1)";
    const struct {
        const char* name;
        uint32_t state;
        bool failRead;
        std::vector<std::string> writes;
    } cases[] = {
        {"not uploaded", 0, false,
         {on, "Item.PutUInt(global/381, 1)",
          "Item.PutBlob(global/382, vt=17 dims=1 lbound=0 elements=151888 count=151888)"}},
        {"uploaded", 1, false, {on}},
        {"read fails", 0, true, {}},
        {"negative", 0x80000000u, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller = std::make_unique<CSmartPresetController>();
        server.SetGlobal(381, UIntSetting(c.state));
        server.SetGlobal(382, FakeZdsSetting{});
        server.ClearFailures();
        if (c.failRead)
            server.Fail("Item.GetUInt(global/381", E_FAIL);
        server.ClearCalls();
        Initialize(kEntryAndUpload);
        EXPECT_EQ(c.writes, GlobalWrites());
        if (c.writes.size() == 3) {
            const auto database = Rerezud::ImpulseResponseDatabase();
            EXPECT_EQ(std::vector<uint8_t>(database.begin(), database.end()), server.Global(382).blob);
            EXPECT_EQ(1u, server.Global(381).uintValue);
        }
    }
}

// Vendor 4: the entry and the upload are handled, and the controller stays enabled.
class EnforcingTest : public SmartPresetTest {
protected:
    EnforcingTest()
    {
        server.SetCurrentEntry(1);  // "Second": the preset goes to whichever entry is current
        Initialize(kEnforcing);
        server.ClearCalls();
    }
};

TEST_F(EnforcingTest, InitializeSubscribesTheKeptClient)
{
    EXPECT_TRUE(controller->IsEnabled());
    EXPECT_EQ(1u, server.SubscriberCount());
    // A second initialisation without an uninitialisation in between keeps the one
    // subscription: each change is answered once.
    Initialize(kEnforcing);
    EXPECT_EQ(1u, server.SubscriberCount());
    EXPECT_THAT(server.CallsStartingWith("Server.Subscribe"), IsEmpty());
    server.ClearCalls();
    server.RaiseSettingChanged(kEntryA, kLevelId);
    EXPECT_THAT(Writes(), ElementsAre(LevelWrite(kEntryA, "-10")));
}

TEST_F(EnforcingTest, PresetIsWrittenOnTheFirstCallAndOnEachChangeOfKind)
{
    const std::vector<std::string> none;
    const struct {
        uint32_t endpointClass;
        std::vector<std::string> writes;
    } steps[] = {
        {1, SpeakerWrites(kEntryB)},  // the first call writes, even for the speaker kind
        {11, none},
        {3, HeadphoneWrites(kEntryB)},
        {5, none},
        {13, none},
        {10, SpeakerWrites(kEntryB)},  // unclassified counts as a speaker
        {2, none},
        {13, HeadphoneWrites(kEntryB)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "class " << step.endpointClass);
        server.ClearCalls();
        controller->ApplyPreset(step.endpointClass);
        EXPECT_EQ(step.writes, Writes());
    }
    EXPECT_EQ(1u, server.EntrySetting(kEntryB, kModeId).uintValue);
    EXPECT_EQ(-1.5f, server.EntrySetting(kEntryB, kLevelId).floatValue);
}

TEST_F(EnforcingTest, ChangeEventsWriteTheCurrentPresetBack)
{
    // Before any preset was applied the speaker preset is current.
    server.RaiseChanged();
    EXPECT_EQ(SpeakerWrites(kEntryB), Writes());
    const struct {
        int32_t settingId;
        std::vector<std::string> speaker;
        std::vector<std::string> headphone;
    } cases[] = {
        {kLevelId, {LevelWrite(kEntryA, "-10")}, {LevelWrite(kEntryA, "-1.5")}},
        {kModeId, {ModeWrite(kEntryA, 0)}, {ModeWrite(kEntryA, 1)}},
        {380, {}, {}},
        {381, {}, {}},
        {382, {}, {}},
        {383, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settingId);
        server.ClearCalls();
        server.RaiseSettingChanged(kEntryA, c.settingId);
        EXPECT_EQ(c.speaker, Writes());
    }

    controller->ApplyPreset(3);
    server.ClearCalls();
    server.RaiseChanged();
    EXPECT_EQ(HeadphoneWrites(kEntryB), Writes());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settingId);
        server.ClearCalls();
        server.RaiseSettingChanged(kEntryA, c.settingId);
        EXPECT_EQ(c.headphone, Writes());
    }
}

TEST_F(EnforcingTest, UninitializeClosesTheClientAndKeepsTheFlags)
{
    controller->ApplyPreset(1);
    server.ClearCalls();
    controller->Uninitialize();
    EXPECT_THAT(server.Calls(), ElementsAre("Server.Unsubscribe()"));
    EXPECT_EQ(0u, server.SubscriberCount());
    EXPECT_FALSE(ClientHeld());
    EXPECT_TRUE(controller->IsEnabled());
    controller->ApplyPreset(3);
    EXPECT_THAT(Writes(), IsEmpty());

    // A new initialisation opens and subscribes a new client; the kind applied last is
    // still known, so only a change of kind is written.
    Initialize(kEnforcing);
    EXPECT_EQ(1u, server.SubscriberCount());
    server.ClearCalls();
    controller->ApplyPreset(11);
    EXPECT_THAT(Writes(), IsEmpty());
    controller->ApplyPreset(5);
    EXPECT_EQ(HeadphoneWrites(kEntryB), Writes());
}

TEST_F(EnforcingTest, DestroyingASubscribedControllerLeavesTheServerNothingToCall)
{
    controller.reset();
    // Closed as by Uninitialize: the server keeps no sink whose code may be unloaded next.
    EXPECT_THAT(server.CallsStartingWith("Server.Unsubscribe"), ElementsAre("Server.Unsubscribe()"));
    EXPECT_EQ(0u, server.SubscriberCount());
    EXPECT_FALSE(ClientHeld());
    server.RaiseChanged();
    server.RaiseSettingChanged(kEntryA, kLevelId);
    EXPECT_THAT(Writes(), IsEmpty());
}

// A preset change that lands while a handler writes the preset before it: the handler
// writes again, so the entry ends on the new preset, whole.
TEST_F(EnforcingTest, HandlerOvertakenByAPresetChangeWritesTheNewPreset)
{
    controller->ApplyPreset(1);
    bool changed = false;
    server.OnCall("Selection.GetCurrentEntry()", [&] {
        if (!changed) {
            changed = true;
            controller->ApplyPreset(3);
        }
    });
    server.ClearCalls();
    server.RaiseChanged();  // its handler has taken the speaker preset when the change lands

    std::vector<std::string> expected = HeadphoneWrites(kEntryB);
    for (const auto& writes : {SpeakerWrites(kEntryB), HeadphoneWrites(kEntryB)})
        expected.insert(expected.end(), writes.begin(), writes.end());
    EXPECT_EQ(expected, Writes());
    EXPECT_EQ(1u, server.EntrySetting(kEntryB, kModeId).uintValue);
    EXPECT_EQ(-1.5f, server.EntrySetting(kEntryB, kLevelId).floatValue);
}

TEST(SmartPresetLegacy, LegacyServerIsPreparedAndEnforcedAlike)
{
    ComInitGuard com(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CFakeZdsServer server(ZdsGeneration::Legacy);
    server.AddEntry(L"First", kEntryA);
    {
        CSmartPresetController controller;
        controller.Initialize(kEnforcing, L"Torvane.Quellan");
        EXPECT_THAT(server.CallsStartingWith("Server.AddEntry"), ElementsAre(AddSmartEntry()));
        // The legacy server keeps the three global settings in one.
        EXPECT_THAT(server.CallsStartingWith("Item.PutBool"), ElementsAre("Item.PutBool(global/323, -1)"));
        EXPECT_THAT(server.CallsStartingWith("Item.PutBlob"),
                    ElementsAre("Item.PutBlob(global/323, vt=17 dims=1 lbound=0 elements=151888 count=151888)"));
        EXPECT_EQ(1u, server.SubscriberCount());

        server.ClearCalls();
        controller.ApplyPreset(3);
        EXPECT_EQ(HeadphoneWrites(kEntryA), server.CallsStartingWith("Item.Put"));
        server.ClearCalls();
        server.RaiseSettingChanged(kEntryA, kLevelId);
        EXPECT_THAT(server.CallsStartingWith("Item.Put"), ElementsAre(LevelWrite(kEntryA, "-1.5")));
        controller.Uninitialize();
    }
}

} // namespace
