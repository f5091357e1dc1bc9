#include "tests/casmore/rerezudmodule/rerezudmodulelib/zdssettings/zdsfixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

namespace ZdsTest {
namespace {

using testing::ElementsAre;

// Every operation gives its default and asks the server nothing.
void ExpectUnconnected(Rerezud::IZdsSettings& s)
{
    EXPECT_FALSE(s.IsConnected());
    EXPECT_EQ(0, s.GetEntryCount());
    EXPECT_EQ(GUID_NULL, s.GetEntryGuid(0));
    EXPECT_EQ(GUID_NULL, s.GetCurrentEntryGuid());
    EXPECT_FALSE(s.GetBool(3));
    EXPECT_EQ(0xFFFFFFFFu, s.GetUInt(4));
    EXPECT_EQ(0xFFFFFFFFu, s.GetEntryUInt(kEntryA, 2));
    EXPECT_EQ(0xFFFFFFFFu, s.GetEntryUInt2(kEntryA));
    EXPECT_EQ(-1.0f, s.GetEntryFloat(kEntryA, 1));
    EXPECT_EQ(-1.0f, s.GetEntryFloat1(kEntryA));
    EXPECT_TRUE(s.GetBlob(5).empty());
    s.AddEntry(L"Smart", kEntryA);
    s.SetEntryUInt(kEntryA, 2, 1);
    s.SetEntryFloat(kEntryA, 1, 1.0f);
    s.SetBool(3, true);
    s.SetUInt(4, 1);
    s.SetBlob(5, {1, 2});
    s.Subscribe();
    s.Close();
}

class ZdsConnection : public testing::Test {
protected:
    ComInitGuard com{CoInitializeEx(nullptr, COINIT_MULTITHREADED)};
    RzTest::FailureCapture failures;
};

TEST_F(ZdsConnection, ServerThatCannotBeCreatedOrOpenedLeavesTheClientUnconnected)
{
    const struct {
        const char* name;
        const char* failingCall;  // null: the class is not registered at all
        HRESULT hr;
    } cases[] = {
        {"NotRegistered", nullptr, S_OK},
        {"CreationFails", "Factory.CreateInstance(", E_OUTOFMEMORY},
        {"CreationGivesNoObject", "Factory.CreateInstance(", S_OK},
        {"BothOpensFail", "Server.Open(", E_ACCESSDENIED},
    };
    for (ZdsGeneration generation : {ZdsGeneration::Current, ZdsGeneration::Legacy}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::optional<CFakeZdsServer> server;
            if (c.failingCall != nullptr) {
                server.emplace(generation);
                server->Fail(c.failingCall, c.hr);
            }
            auto client = Construct(generation);
            if (server)
                server->ClearCalls();
            ExpectUnconnected(*client);
            if (server) {
                EXPECT_TRUE(server->Calls().empty());
            }
            client.reset();
        }
    }
    EXPECT_TRUE(failures.Failures().empty());
}

TEST_F(ZdsConnection, ServerThatRefusesTheNameIsOpenedWithTheEmptyOne)
{
    CFakeZdsServer server(ZdsGeneration::Current);
    server.Fail("Server.Open(Quellan)", E_ACCESSDENIED);
    auto client = Construct(ZdsGeneration::Current);
    EXPECT_TRUE(client->IsConnected());
    EXPECT_THAT(server.CallsStartingWith("Server.Open("), ElementsAre("Server.Open(Quellan)", "Server.Open()"));
    EXPECT_TRUE(failures.Failures().empty());
}

// What the "Smart" entry's owner does: the current generation first, the legacy one
// when the current one is not connected.
std::unique_ptr<Rerezud::IZdsSettings> ConnectAsTheOwnerDoes()
{
    std::unique_ptr<Rerezud::IZdsSettings> client = Rerezud::CZdsSettings::ConstructCurrent(kClientName);
    if (client->IsConnected())
        return client;
    client = Rerezud::CZdsSettings::ConstructLegacy(kClientName);
    if (client->IsConnected())
        return client;
    return nullptr;
}

TEST_F(ZdsConnection, OwnerFallsBackToTheLegacyServer)
{
    CFakeZdsServer legacy(ZdsGeneration::Legacy);
    {
        // The current server is there but opens for nobody.
        CFakeZdsServer current(ZdsGeneration::Current);
        current.Fail("Server.Open(", E_FAIL);
        auto client = ConnectAsTheOwnerDoes();
        ASSERT_NE(nullptr, client);
        client->SetBool(3, true);
        EXPECT_EQ(VARIANT_TRUE, legacy.Global(323).boolValue);
        EXPECT_TRUE(current.CallsStartingWith("Server.GetGlobalSettings").empty());
        EXPECT_EQ(2u, current.CallsStartingWith("Server.Open(").size());
    }
    {
        // No current server at all.
        auto client = ConnectAsTheOwnerDoes();
        ASSERT_NE(nullptr, client);
        EXPECT_TRUE(client->GetBool(3));
    }
}

TEST_F(ZdsConnection, OwnerPrefersTheCurrentServerAndGivesUpWithoutEither)
{
    {
        CFakeZdsServer current(ZdsGeneration::Current);
        CFakeZdsServer legacy(ZdsGeneration::Legacy);
        auto client = ConnectAsTheOwnerDoes();
        ASSERT_NE(nullptr, client);
        EXPECT_TRUE(legacy.Calls().empty());
    }
    EXPECT_EQ(nullptr, ConnectAsTheOwnerDoes());
    EXPECT_TRUE(failures.Failures().empty());
}

TEST_F(ZdsConnection, ClosedClientBehavesAsAnUnconnectedOne)
{
    CFakeZdsServer server(ZdsGeneration::Current);
    auto client = Construct(ZdsGeneration::Current);
    client->Subscribe();
    client->Close();
    EXPECT_THAT(server.Calls(), ElementsAre(testing::StartsWith("Factory."), "Server.Open(Quellan)",
                                            "Server.Subscribe()", "Server.Unsubscribe()"));
    server.ClearCalls();
    ExpectUnconnected(*client);  // closes a second time, too
    EXPECT_TRUE(server.Calls().empty());
    EXPECT_EQ(0u, server.SubscriberCount());
}

} // namespace
} // namespace ZdsTest
