/*
 * Drives the settings client against a fake server and checks three things: the text of the calls
 * the server logged, the values that came back, and the failures that were reported. Each test
 * starts from the fixture's connected client with two entries and runs once per server generation.
 * A typical test prepares the server with stored values, a failing call or a blob reader, runs an
 * operation on the client, then compares the log and the captured failures. The call log and the
 * planned failures outlive a single operation, so loops over cases clear them between rounds. The
 * last two tests build the implementation class directly to see what it does without the facade.
 */
#include "tests/casmore/rerezudmodule/rerezudmodulelib/zdssettings/zdsfixture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

namespace ZdsTest {
namespace {

using Common::FailureKind;
using testing::ElementsAre;
using testing::Each;

// Covers the six indices that have a setting id, then 6 and -1, which have none. IdOf gives 0 for
// those two, and the tests expect the client to send id 0 to the server rather than drop the call.
constexpr int32_t kIndices[] = {1, 2, 3, 4, 5, 0, 6, -1};

// The same size and seed give the same bytes on every run, so a failing comparison can be
// repeated. Each byte is the low eight bits of one generator output.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Fills the three scalar values and leaves the blob as the record's default. A getter of one type
// reads its own field, so tests put 0 in the fields they don't look at.
RzFake::FakeZdsSetting Stored(VARIANT_BOOL b, uint32_t u, float f)
{
    RzFake::FakeZdsSetting s;
    s.boolValue = b;
    s.uintValue = u;
    s.floatValue = f;
    return s;
}

// Builds the implementation with the same name and generation as the fixture's client but with no
// facade around it. The index table must belong to the same generation, because the ids differ:
// index 3 is 380 in one and 323 in the other.
std::unique_ptr<Rerezud::CZdsSettingsImpl> MakeImpl(ZdsGeneration generation)
{
    return generation == ZdsGeneration::Current
               ? Rerezud::CZdsSettingsImpl::ConstructCurrent(kClientName, Rerezud::CurrentSettingIndexTable())
               : Rerezud::CZdsSettingsImpl::ConstructLegacy(kClientName, Rerezud::LegacySettingIndexTable());
}

using ZdsOperations = ZdsClientTest;
// Every TEST_P below runs twice, and GenerationName supplies the suffix that tells the two runs
// apart in the results.
INSTANTIATE_TEST_SUITE_P(Generations, ZdsOperations,
                         testing::Values(ZdsGeneration::Current, ZdsGeneration::Legacy), GenerationName);

// ElementsAre wants exactly these two calls in this order, so any further call made while
// constructing, such as a subscription, fails the test. The subscriber count also covers the
// fixture's own client, which is still connected.
TEST_P(ZdsOperations, ConstructionOpensWithTheClientNameAndDoesNotSubscribe)
{
    server.ClearCalls();
    auto other = Construct(Generation(), L"Other client");
    EXPECT_TRUE(other->IsConnected());
    EXPECT_THAT(server.Calls(), ElementsAre("Factory.CreateInstance(" + GuidText(server.RootIid()) + ")",
                                            "Server.Open(Other client)"));
    EXPECT_EQ(0u, server.SubscriberCount());
    EXPECT_TRUE(failures.Failures().empty());
}

// Each also accepts an empty list, so the matchers alone would pass if no call were made. The
// count of six item calls, one per operation, proves that every operation got through to its
// setting. Under Legacy the indices 3, 4, 5 and 0 all lead to id 323.
TEST_P(ZdsOperations, GlobalOperationsReachTheTranslatedSetting)
{
    for (int32_t index : kIndices) {
        SCOPED_TRACE(index);
        server.ClearCalls();
        client->SetBool(index, true);
        client->GetBool(index);
        client->SetUInt(index, 1);
        client->GetUInt(index);
        client->SetBlob(index, {1});
        client->GetBlob(index);
        EXPECT_THAT(server.CallsStartingWith("Server."), Each("Server.GetGlobalSettings()"));
        EXPECT_THAT(server.CallsStartingWith("Collection."),
                    Each("Collection.GetItem(global, " + std::to_string(IdOf(index)) + ")"));
        EXPECT_EQ(6u, server.CallsStartingWith("Item.").size());
    }
    EXPECT_TRUE(failures.Failures().empty());
}

// Uses the second entry, so a lookup that ignored the GUID and took the first entry would show up
// in the call text. Four item calls are expected, one for each operation.
TEST_P(ZdsOperations, EntryOperationsReachTheTranslatedSettingOfTheEntry)
{
    const std::string entry = GuidText(kEntryB);
    for (int32_t index : kIndices) {
        SCOPED_TRACE(index);
        server.ClearCalls();
        client->SetEntryUInt(kEntryB, index, 1);
        client->SetEntryFloat(kEntryB, index, 1.0f);
        client->GetEntryUInt(kEntryB, index);
        client->GetEntryFloat(kEntryB, index);
        EXPECT_THAT(server.CallsStartingWith("Server."), Each("Server.GetEntry(" + entry + ")"));
        EXPECT_THAT(server.CallsStartingWith("Entry."), Each("Entry.GetSettings(" + entry + ")"));
        EXPECT_THAT(server.CallsStartingWith("Collection."),
                    Each("Collection.GetItem(" + entry + ", " + std::to_string(IdOf(index)) + ")"));
        EXPECT_EQ(4u, server.CallsStartingWith("Item.").size());
    }
}

// Values are checked both in the server's store and through the client, so a matching mistake in
// writing and reading can't hide. 0xFFFFFFFE is one below the default 0xFFFFFFFF, which keeps a
// real round trip distinct from a read that fell back to its default.
TEST_P(ZdsOperations, ValuesGoToTheServerAndComeBack)
{
    client->SetBool(3, true);
    EXPECT_EQ(VARIANT_TRUE, server.Global(IdOf(3)).boolValue);
    EXPECT_TRUE(client->GetBool(3));
    client->SetBool(3, false);
    EXPECT_EQ(VARIANT_FALSE, server.Global(IdOf(3)).boolValue);
    client->SetUInt(4, 0xFFFFFFFE);
    EXPECT_EQ(0xFFFFFFFEu, client->GetUInt(4));
    client->SetEntryUInt(kEntryA, 2, 7);
    client->SetEntryFloat(kEntryA, 1, -10.5f);
    EXPECT_EQ(7u, server.EntrySetting(kEntryA, 130).uintValue);
    EXPECT_EQ(-10.5f, server.EntrySetting(kEntryA, 131).floatValue);
    EXPECT_EQ(7u, client->GetEntryUInt(kEntryA, 2));
    EXPECT_EQ(-10.5f, client->GetEntryFloat(kEntryA, 1));
    // Setting 1 and 2 of the other entry are untouched.
    EXPECT_EQ(0u, client->GetEntryUInt(kEntryB, 2));

    // Writes send the value; reads offer the default in the out parameter.
    EXPECT_THAT(server.CallsStartingWith("Item."),
                ElementsAre("Item.PutBool(" + GlobalItem(3) + ", -1)", "Item.GetBool(" + GlobalItem(3) + ", in=0)",
                            "Item.PutBool(" + GlobalItem(3) + ", 0)", "Item.PutUInt(" + GlobalItem(4) + ", 4294967294)",
                            "Item.GetUInt(" + GlobalItem(4) + ", in=4294967295)",
                            "Item.PutUInt(" + EntryItem(kEntryA, 2) + ", 7)",
                            "Item.PutFloat(" + EntryItem(kEntryA, 1) + ", -10.5)",
                            "Item.GetUInt(" + EntryItem(kEntryA, 2) + ", in=4294967295)",
                            "Item.GetFloat(" + EntryItem(kEntryA, 1) + ", in=-1)",
                            "Item.GetUInt(" + EntryItem(kEntryB, 2) + ", in=4294967295)"));
    EXPECT_TRUE(failures.Failures().empty());
}

// VARIANT_TRUE is -1, with all 16 bits set. The values 1 and 0x7FFF are nonzero and still read as
// false, so the client has to compare with VARIANT_TRUE and not test for nonzero.
TEST_P(ZdsOperations, BoolIsTrueOnlyForVariantTrue)
{
    const struct {
        VARIANT_BOOL stored;
        bool expected;
    } cases[] = {{VARIANT_TRUE, true}, {1, false}, {0, false}, {0x7FFF, false}};
    for (const auto& c : cases) {
        server.SetGlobal(IdOf(3), Stored(c.stored, 0, 0));
        EXPECT_EQ(c.expected, client->GetBool(3)) << c.stored;
    }
}

// Valid positions run from 0 to the count less one; 2 and -1 lie just outside and give GUID_NULL.
// The current entry is reached through the selection object and not by position, which the exact
// call list confirms.
TEST_P(ZdsOperations, EntriesAreCountedAndFound)
{
    EXPECT_EQ(2, client->GetEntryCount());
    EXPECT_EQ(kEntryA, client->GetEntryGuid(0));
    EXPECT_EQ(kEntryB, client->GetEntryGuid(1));
    EXPECT_EQ(GUID_NULL, client->GetEntryGuid(2));
    EXPECT_EQ(GUID_NULL, client->GetEntryGuid(-1));
    EXPECT_EQ(kEntryA, client->GetCurrentEntryGuid());
    server.SetCurrentEntry(1);
    server.ClearCalls();
    EXPECT_EQ(kEntryB, client->GetCurrentEntryGuid());
    EXPECT_THAT(server.Calls(), ElementsAre("Server.GetSelection()", "Selection.GetCurrentEntry()",
                                            "Entry.GetGuid(" + GuidText(kEntryB) + ")"));
    // Positions past the end are not failures worth a report.
    EXPECT_TRUE(failures.Failures().empty());
}

// The new entry goes to the end of the list, so with two entries from the fixture it is found at
// position 2.
TEST_P(ZdsOperations, AddEntryPassesNameAndGuid)
{
    const GUID smart = {0x5a7a5a7a, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    client->AddEntry(L"Smart", smart);
    EXPECT_THAT(server.Calls(), ElementsAre("Server.AddEntry(Smart, " + GuidText(smart) + ")"));
    EXPECT_EQ(3, client->GetEntryCount());
    EXPECT_EQ(smart, client->GetEntryGuid(2));
    EXPECT_EQ(L"Smart", server.Entries()[2].name);
}

// The facade's two shortcuts read index 1 as a float and index 2 as an unsigned integer, which are
// ids 131 and 130 in both generations. The implementation alone answers them differently, as the
// last test shows.
TEST_P(ZdsOperations, FacadeGivesSettingOneAndTwoOfAnEntry)
{
    server.SetEntrySetting(kEntryB, 131, Stored(0, 0, 2.5f));
    server.SetEntrySetting(kEntryB, 130, Stored(0, 42, 0));
    EXPECT_EQ(2.5f, client->GetEntryFloat1(kEntryB));
    EXPECT_EQ(42u, client->GetEntryUInt2(kEntryB));
}

// One failing server call: what the operation gives, and what is reported.
struct FailureCase {
    const char* name;
    // The opening parenthesis belongs to the prefix: "Server.GetEntry(" must not also match
    // GetEntryCount or GetEntryAt.
    const char* failingCall;  // prefix of the call text
    // With S_OK the planned call succeeds but hands out no object, which the client has to treat
    // as a failure.
    HRESULT hr;
    std::function<std::string(Rerezud::IZdsSettings&)> operation;
    std::string expected;
    int reports;  // 0 or 1
    // Compared only when one report is expected, as is reportedHr. Rows with 0 reports carry
    // Logged and S_OK merely to fill the fields.
    FailureKind kind;
    HRESULT reportedHr;
};

// The overloads turn each return type into text, so one table can hold operations of different
// types. An unsigned default of 0xFFFFFFFF becomes "4294967295", and a blob is reduced to its
// size, so an empty one is "bytes:0".
std::string Text(uint32_t v) { return std::to_string(v); }
std::string Text(bool v) { return v ? "true" : "false"; }
std::string Text(int32_t v) { return std::to_string(v); }
std::string Text(const GUID& g) { return GuidText(g); }
std::string Text(const std::vector<uint8_t>& v) { return "bytes:" + std::to_string(v.size()); }

const std::string kNoGuid = GuidText(GUID_NULL);
constexpr HRESULT kDenied = E_ACCESSDENIED;

// Pairs each server call on the way to a value with the default the caller then gets: false,
// 4294967295, -1, an empty blob, a count of 0 or GUID_NULL. A failure is reported at most once, by
// the step where it happened, so the operation must not report again what its lookup already did.
std::vector<FailureCase> ReadFailures()
{
    using S = Rerezud::IZdsSettings;
    const auto getBool = [](S& s) { return Text(s.GetBool(3)); };
    const auto getUInt = [](S& s) { return Text(s.GetUInt(4)); };
    const auto entryFloat = [](S& s) { return FloatText(s.GetEntryFloat(kEntryA, 1)); };
    const auto entryUInt = [](S& s) { return Text(s.GetEntryUInt(kEntryA, 2)); };
    const auto getBlob = [](S& s) { return Text(s.GetBlob(5)); };
    const auto count = [](S& s) { return Text(s.GetEntryCount()); };
    const auto guidAt = [](S& s) { return Text(s.GetEntryGuid(0)); };
    const auto current = [](S& s) { return Text(s.GetCurrentEntryGuid()); };
    // Logged marks a failure that the operation notes and then swallows; Returned marks one that a
    // step reports while passing the HRESULT back. Only the kind tells the two apart in the
    // captured reports.
    const auto L = FailureKind::Logged;
    const auto R = FailureKind::Returned;
    return {
        // The item's getter fails: logged; the preset default is what comes back.
        {"BoolGetter", "Item.GetBool(", kDenied, getBool, "false", 1, L, kDenied},
        {"UIntGetter", "Item.GetUInt(", kDenied, getUInt, "4294967295", 1, L, kDenied},
        {"EntryFloatGetter", "Item.GetFloat(", kDenied, entryFloat, "-1", 1, L, kDenied},
        {"EntryUIntGetter", "Item.GetUInt(", kDenied, entryUInt, "4294967295", 1, L, kDenied},
        // The lookup fails: one returned report by the lookup, none by the operation.
        {"GlobalSettings", "Server.GetGlobalSettings(", kDenied, getBool, "false", 1, R, kDenied},
        {"GlobalItem", "Collection.GetItem(", kDenied, getUInt, "4294967295", 1, R, kDenied},
        {"Entry", "Server.GetEntry(", kDenied, entryFloat, "-1", 1, R, kDenied},
        {"EntrySettings", "Entry.GetSettings(", kDenied, entryUInt, "4294967295", 1, R, kDenied},
        {"EntryItem", "Collection.GetItem(", kDenied, entryFloat, "-1", 1, R, kDenied},
        {"BlobLookup", "Server.GetGlobalSettings(", kDenied, getBlob, "bytes:0", 1, R, kDenied},
        {"EntryCount", "Server.GetEntryCount(", kDenied, count, "0", 1, R, kDenied},
        // Not reported at all.
        {"BlobGetter", "Item.GetBlob(", kDenied, getBlob, "bytes:0", 0, L, S_OK},
        {"EntryAt", "Server.GetEntryAt(", kDenied, guidAt, kNoGuid, 0, L, S_OK},
        {"EntryGuid", "Entry.GetGuid(", kDenied, guidAt, kNoGuid, 0, L, S_OK},
        {"Selection", "Server.GetSelection(", kDenied, current, kNoGuid, 0, L, S_OK},
        {"CurrentEntry", "Selection.GetCurrentEntry(", kDenied, current, kNoGuid, 0, L, S_OK},
        {"CurrentEntryGuid", "Entry.GetGuid(", kDenied, current, kNoGuid, 0, L, S_OK},
        // A call that succeeds without giving its object counts as failed.
        {"GlobalSettingsWithoutObject", "Server.GetGlobalSettings(", S_OK, getUInt, "4294967295", 1, R, E_POINTER},
        {"ItemWithoutObject", "Collection.GetItem(", S_OK, getBool, "false", 1, R, E_POINTER},
        {"EntryWithoutObject", "Server.GetEntry(", S_OK, entryUInt, "4294967295", 1, R, E_POINTER},
        {"EntrySettingsWithoutObject", "Entry.GetSettings(", S_OK, entryFloat, "-1", 1, R, E_POINTER},
        {"EntryAtWithoutObject", "Server.GetEntryAt(", S_OK, guidAt, kNoGuid, 0, L, S_OK},
        {"SelectionWithoutObject", "Server.GetSelection(", S_OK, current, kNoGuid, 0, L, S_OK},
        {"CurrentEntryWithoutObject", "Selection.GetCurrentEntry(", S_OK, current, kNoGuid, 0, L, S_OK},
    };
}

TEST_P(ZdsOperations, FailedReadsGiveTheirDefaults)
{
    // Stored values that differ from every default.
    server.SetGlobal(IdOf(3), Stored(VARIANT_TRUE, 7, 0));
    // Gets the same values as the record before it, because under Legacy the indices 3 and 4 share
    // id 323 and both writes land on one setting.
    server.SetGlobal(IdOf(4), Stored(VARIANT_TRUE, 7, 0));
    server.SetEntrySetting(kEntryA, 131, Stored(0, 0, 3.5f));
    server.SetEntrySetting(kEntryA, 130, Stored(0, 9, 0));
    for (const FailureCase& c : ReadFailures()) {
        SCOPED_TRACE(c.name);
        server.Fail(c.failingCall, c.hr);
        failures.Clear();
        EXPECT_EQ(c.expected, c.operation(*client));
        const auto reported = failures.Failures();
        // Has to be an ASSERT: reported[0] is read next and doesn't exist when the list is empty.
        ASSERT_EQ(static_cast<size_t>(c.reports), reported.size());
        if (c.reports == 1) {
            EXPECT_EQ(c.kind, reported[0].kind);
            EXPECT_EQ(c.reportedHr, reported[0].hr);
            EXPECT_EQ("zdssettingsimpl.cpp", reported[0].file);
        }
        // A planned failure left in place would also hit later cases that pass through the same
        // call and spoil their report count.
        server.ClearFailures();
    }
}

// Setters return nothing, so the report is the only sign of a failed write. A failing put or
// AddEntry is Logged, and a failing lookup step is Returned, as with reads. After all cases the
// store must still hold its initial values and two entries.
TEST_P(ZdsOperations, FailedWritesAreDroppedAndReported)
{
    using S = Rerezud::IZdsSettings;
    const struct {
        const char* name;
        const char* failingCall;
        std::function<void(S&)> write;
        FailureKind kind;
    } cases[] = {
        {"SetBool", "Item.PutBool(", [](S& s) { s.SetBool(3, true); }, FailureKind::Logged},
        {"SetUInt", "Item.PutUInt(", [](S& s) { s.SetUInt(4, 1); }, FailureKind::Logged},
        {"SetEntryUInt", "Item.PutUInt(", [](S& s) { s.SetEntryUInt(kEntryA, 2, 1); }, FailureKind::Logged},
        {"SetEntryFloat", "Item.PutFloat(", [](S& s) { s.SetEntryFloat(kEntryA, 1, 1.0f); }, FailureKind::Logged},
        {"SetBlob", "Item.PutBlob(", [](S& s) { s.SetBlob(5, {1, 2, 3}); }, FailureKind::Logged},
        {"AddEntry", "Server.AddEntry(", [](S& s) { s.AddEntry(L"Smart", GUID_NULL); }, FailureKind::Logged},
        {"SetBoolLookup", "Collection.GetItem(", [](S& s) { s.SetBool(3, true); }, FailureKind::Returned},
        {"SetBlobLookup", "Server.GetGlobalSettings(", [](S& s) { s.SetBlob(5, {1}); }, FailureKind::Returned},
        {"SetEntryFloatLookup", "Server.GetEntry(", [](S& s) { s.SetEntryFloat(kEntryA, 1, 1.0f); },
         FailureKind::Returned},
        {"SetEntryUIntLookup", "Entry.GetSettings(", [](S& s) { s.SetEntryUInt(kEntryA, 2, 1); },
         FailureKind::Returned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Fail(c.failingCall, E_OUTOFMEMORY);
        failures.Clear();
        // The check on item calls below must see this case alone, without the puts that earlier
        // cases attempted.
        server.ClearCalls();
        c.write(*client);
        const auto reported = failures.Failures();
        ASSERT_EQ(1u, reported.size());
        EXPECT_EQ(c.kind, reported[0].kind);
        EXPECT_EQ(E_OUTOFMEMORY, reported[0].hr);
        // A failed lookup stops there: the item is never asked.
        if (c.kind == FailureKind::Returned) {
            EXPECT_TRUE(server.CallsStartingWith("Item.").empty());
        }
        server.ClearFailures();
    }
    // Nothing reached the store.
    EXPECT_EQ(RzFake::FakeZdsSetting{}.boolValue, server.Global(IdOf(3)).boolValue);
    EXPECT_EQ(0u, server.Global(IdOf(4)).uintValue);
    EXPECT_FALSE(server.Global(IdOf(5)).blob.has_value());
    EXPECT_EQ(0.0f, server.EntrySetting(kEntryA, 131).floatValue);
    EXPECT_EQ(2u, server.Entries().size());
}

// The reported line is the line of the failing call in the client's source.
std::string SourceLine(const std::string& file, unsigned line)
{
    std::ifstream in(std::string(RZ_ZDSSETTINGS_SOURCE_DIR) + "/" + file);
    std::string text;
    for (unsigned i = 0; i < line && std::getline(in, text); ++i) {
    }
    return in ? text : "";
}

// Opens the client's source at the reported file and line and looks for the call there. Moving a
// call to a different line from the one its report names breaks this test, even if the behaviour
// stays the same.
TEST_P(ZdsOperations, ReportsNameTheLineOfTheFailingCall)
{
    const struct {
        const char* failingCall;
        std::function<void(Rerezud::IZdsSettings&)> operation;
        const char* callInLine;
    } cases[] = {
        {"Item.GetBool(", [](auto& s) { s.GetBool(3); }, "->GetBool("},
        {"Item.PutBool(", [](auto& s) { s.SetBool(3, true); }, "->PutBool("},
        {"Item.GetFloat(", [](auto& s) { s.GetEntryFloat(kEntryA, 1); }, "->GetFloat("},
        {"Item.PutBlob(", [](auto& s) { s.SetBlob(5, {}); }, "->PutBlob("},
        {"Server.GetEntryCount(", [](auto& s) { s.GetEntryCount(); }, "->GetEntryCount("},
        {"Server.GetEntry(", [](auto& s) { s.GetEntryUInt(kEntryA, 2); }, "->GetEntry("},
        {"Entry.GetSettings(", [](auto& s) { s.GetEntryUInt(kEntryA, 2); }, "->GetSettings("},
        {"Server.GetGlobalSettings(", [](auto& s) { s.GetUInt(4); }, "->GetGlobalSettings("},
        {"Server.AddEntry(", [](auto& s) { s.AddEntry(L"x", kEntryA); }, "->AddEntry("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingCall);
        server.Fail(c.failingCall, E_FAIL);
        failures.Clear();
        c.operation(*client);
        const auto reported = failures.Failures();
        ASSERT_EQ(1u, reported.size());
        EXPECT_THAT(SourceLine(reported[0].file, reported[0].line), testing::HasSubstr(c.callInLine));
        server.ClearFailures();
    }
}

// The sizes cover an empty blob, a single byte, exactly the 0x100000 bytes a read offers, and more
// than twice that. An empty blob is still sent as a one-dimensional array with 0 elements. The
// type 17 in the call text is VT_UI1, an array of bytes.
TEST_P(ZdsOperations, BlobsRoundTripByteForByte)
{
    // Larger than the offered mebibyte, the server answers with an array of its own.
    for (size_t size : {size_t{0}, size_t{1}, size_t{151888}, size_t{0x100000}, size_t{0x200003}}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes = RandomBytes(size, static_cast<unsigned>(size));
        server.ClearCalls();
        client->SetBlob(5, bytes);
        const std::string n = std::to_string(size);
        EXPECT_THAT(server.CallsStartingWith("Item.PutBlob("),
                    ElementsAre("Item.PutBlob(" + GlobalItem(5) + ", vt=17 dims=1 lbound=0 elements=" + n +
                                " count=" + n + ")"));
        // The one-byte fallback keeps a missing blob from passing as the empty one when size is 0.
        EXPECT_EQ(bytes, server.Global(IdOf(5)).blob.value_or(std::vector<uint8_t>{9}));
        EXPECT_EQ(bytes, client->GetBlob(5));
    }
    EXPECT_TRUE(failures.Failures().empty());
}

// The result's length is the smaller of the record's count and the array's own element count, and
// it is empty when the call fails or no array comes back. The readers set below replace the fake's
// answer to show each case in turn.
TEST_P(ZdsOperations, BlobReadOffersAMebibyteAndTakesNoMoreThanBothLengths)
{
    // Nothing kept: the server leaves the offered record as it is.
    std::vector<uint8_t> result = client->GetBlob(5);
    // An untouched record still has both lengths at 1048576, so a successful read of a setting
    // without a blob gives a full mebibyte, not an empty vector.
    EXPECT_EQ(0x100000u, result.size());
    EXPECT_THAT(server.CallsStartingWith("Item.GetBlob("),
                ElementsAre("Item.GetBlob(" + GlobalItem(5) +
                            ", vt=17 dims=1 lbound=0 elements=1048576 count=1048576)"));

    const std::vector<uint8_t> pattern = RandomBytes(64, 7);
    auto fill = [&](ZdsBlobRecord* r, uint32_t count) {
        void* data = nullptr;
        SafeArrayAccessData(r->array, &data);
        std::memcpy(data, pattern.data(), pattern.size());
        // Ends the access begun above. An array that is still locked can't be destroyed, so the
        // client could not free it afterwards.
        SafeArrayUnaccessData(r->array);
        r->count = count;
        return S_OK;
    };
    // The array has 1048576 elements and the count says 10, so 10 bytes come back.
    server.SetBlobReader([&](ZdsBlobRecord* r) { return fill(r, 10); });
    EXPECT_EQ(std::vector<uint8_t>(pattern.begin(), pattern.begin() + 10), client->GetBlob(5));

    // A count beyond the array is cut to the array.
    server.SetBlobReader([&](ZdsBlobRecord* r) { return fill(r, 0x200000); });
    result = client->GetBlob(5);
    ASSERT_EQ(0x100000u, result.size());
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), result.begin()));

    // A server that takes the array away gives nothing.
    server.SetBlobReader([](ZdsBlobRecord* r) {
        // The offered array is destroyed before the pointer is cleared, as the client no longer
        // has a way to reach it. The count stays at 1048576, so the client must look at the
        // pointer first.
        SafeArrayDestroy(r->array);
        r->array = nullptr;
        return S_OK;
    });
    EXPECT_TRUE(client->GetBlob(5).empty());

    // A failing server that replaced the array: the replacement is the client's to free.
    server.SetBlobReader([](ZdsBlobRecord* r) {
        SafeArrayDestroy(r->array);
        SAFEARRAYBOUND bound{4, 0};
        r->array = SafeArrayCreate(VT_UI1, 1, &bound);
        return E_FAIL;
    });
    EXPECT_TRUE(client->GetBlob(5).empty());
    EXPECT_TRUE(failures.Failures().empty());
}

// The reverse lookup takes the first match: under Legacy, 323 belongs to indices 3, 4, 5 and 0 and
// gives 3. An unknown id such as 7 gives 0, which is also the proper answer for 383 under Current,
// so a result of 0 doesn't show that the id is known.
TEST_P(ZdsOperations, SettingIdsComeBackAsTheFirstIndexOfTheTable)
{
    auto impl = MakeImpl(Generation());
    const struct {
        int32_t id;
        int32_t current;
        int32_t legacy;
    } cases[] = {{131, 1, 1}, {130, 2, 2}, {380, 3, 0}, {381, 4, 0}, {382, 5, 0},
                 {383, 0, 0}, {323, 0, 3}, {7, 0, 0},   {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Legacy() ? c.legacy : c.current, impl->GetSettingIndex(c.id)) << c.id;
    for (int32_t index : kIndices)
        EXPECT_EQ(IdOf(index), impl->GetSettingId(index)) << index;
}

// The implementation answers these two shortcuts with the defaults and never asks the server. The
// connection is asserted first, and the stored 2.0 and 5 differ from -1 and 0xFFFFFFFF, so the
// defaults can't come from a missing connection or from the store.
TEST_P(ZdsOperations, ImplementationAloneGivesNoSettingOneOrTwo)
{
    auto impl = MakeImpl(Generation());
    ASSERT_TRUE(impl->IsConnected());
    server.SetEntrySetting(kEntryA, 131, Stored(0, 5, 2.0f));
    server.SetEntrySetting(kEntryA, 130, Stored(0, 5, 2.0f));
    // Drops the calls made by constructing the implementation, so the empty log at the end speaks
    // only for the two getters.
    server.ClearCalls();
    EXPECT_EQ(-1.0f, impl->GetEntryFloat1(kEntryA));
    EXPECT_EQ(0xFFFFFFFFu, impl->GetEntryUInt2(kEntryA));
    EXPECT_TRUE(server.Calls().empty());
}

} // namespace
} // namespace ZdsTest
