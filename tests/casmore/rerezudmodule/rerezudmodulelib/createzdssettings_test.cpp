#include "audio/endpoints/cominitguard.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/createzdssettings.h"
#include "tests/fakes/settingsserver/fakezdsserver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <optional>

namespace {

using RzFake::CFakeZdsServer;
using RzFake::ZdsGeneration;

enum class Server { Absent, Refuses, Accepts };

// A server of the generation, refusing every client name when asked to.
void Place(std::optional<CFakeZdsServer>& server, ZdsGeneration generation, Server how)
{
    if (how == Server::Absent)
        return;
    server.emplace(generation);
    if (how == Server::Refuses)
        server->Fail("Server.Open(", E_ACCESSDENIED);
}

TEST(CreateZdsSettings, CurrentGenerationFirstThenLegacyElseNone)
{
    const struct {
        Server current;
        Server legacy;
        std::optional<ZdsGeneration> connected;
    } cases[] = {
        {Server::Accepts, Server::Accepts, ZdsGeneration::Current},
        {Server::Absent, Server::Accepts, ZdsGeneration::Legacy},
        {Server::Refuses, Server::Accepts, ZdsGeneration::Legacy},
        {Server::Refuses, Server::Refuses, std::nullopt},
        {Server::Absent, Server::Absent, std::nullopt},
    };
    ComInitGuard com(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << int(c.current) << ", legacy " << int(c.legacy));
        std::optional<CFakeZdsServer> current;
        std::optional<CFakeZdsServer> legacy;
        Place(current, ZdsGeneration::Current, c.current);
        Place(legacy, ZdsGeneration::Legacy, c.legacy);
        // What the servers' registrations hold before any client came.
        const long currentIdle = current ? current->OutstandingReferences() : 0;
        const long legacyIdle = legacy ? legacy->OutstandingReferences() : 0;

        std::unique_ptr<Rerezud::IZdsSettings> settings = Rerezud::CreateZdsSettings(L"Torvane.Quellan");
        EXPECT_EQ(c.connected.has_value(), settings != nullptr);
        if (settings) {
            EXPECT_TRUE(settings->IsConnected());
        }
        // A generation that was tried and not kept holds no reference: the servers'
        // destructors check that every object came back.
        if (current) {
            EXPECT_EQ(c.connected == ZdsGeneration::Current, current->OutstandingReferences() > currentIdle);
        }
        if (legacy) {
            EXPECT_EQ(c.connected == ZdsGeneration::Legacy, legacy->OutstandingReferences() > legacyIdle);
            // The legacy generation is not tried once the current one connected.
            if (c.connected == ZdsGeneration::Current) {
                EXPECT_THAT(legacy->Calls(), testing::IsEmpty());
            }
        }
        settings.reset();
    }
}

} // namespace
