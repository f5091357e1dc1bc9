// The shipped library unloaded by a host that skipped Uninit, on the fake audio stack and
// with the settings server's double in the process: what the library gave the platform
// and the server is taken back before its code is unmapped.
#include "audio/vendordetection/brands.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/apoendpoints.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/casmore/rerezudmodule/shippedlibrary.h"
#include "tests/fakes/daemonhost/daemonhost.h"
#include "tests/fakes/settingsserver/fakezdsserver.h"
#include "tests/support/programfolder.h"

#include <gmock/gmock.h>

#include <memory>

using testing::IsEmpty;

namespace {

constexpr wchar_t kSpeakers[] = L"{0.0.0.00000000}.{c4000000-0000-4000-8000-000000000001}";

// A machine whose maker enforces presets, so that Init subscribes to the settings server.
// The fake audio fixture fails the test when the library leaves its notification client
// registered or holds any endpoint object after the unload.
class LibraryUnload : public RzTest::ApoEndpoints {
protected:
    LibraryUnload()
    {
        Add(kSpeakers, eRender, L"0C0C", 1)
            .Property(VendorDetection::kBrandPropertyKey, FakeAudio::Value::Text(L"Dortune"))
            .DefaultForAllRoles();
    }

    RzTest::DataFolderGuard dataFolder;
    RzTest::FakeDaemonManager manager;
    std::unique_ptr<RzFake::CFakeZdsServer> server =
        std::make_unique<RzFake::CFakeZdsServer>(RzFake::ZdsGeneration::Current);
};

} // namespace

TEST_F(LibraryUnload, SettingsServerHoldsNothingOfTheLibraryUnloadedWithoutUninit)
{
    // The platform's own, on the registered class.
    const long references = server->OutstandingReferences();
    for (bool start : {false, true}) {
        RzTest::ShippedLibrary library(RzTest::ProgramFolder());
        ASSERT_NE(nullptr, library.Module()) << GetLastError();
        library.Module()->SetHost(nullptr);
        ASSERT_EQ(0, library.Module()->Init(&manager));
        if (start) {
            ASSERT_EQ(0, library.Module()->Start(&manager));
        }
        ASSERT_EQ(1u, server->SubscriberCount()) << "Init did not subscribe";

        library.Unload();
        ASSERT_FALSE(RzTest::ShippedLibrary::Loaded());
        const size_t sinks = server->SubscriberCount();
        EXPECT_EQ(0u, sinks) << "the server keeps a sink of the unloaded library (started: " << start << ")";
        EXPECT_EQ(references, server->OutstandingReferences()) << "started: " << start;
        if (sinks != 0) {
            // Raising to it, or releasing it, would run code that is gone.
            (void)server.release();
            return;
        }
        server->ClearCalls();
        server->RaiseChanged();
        EXPECT_THAT(server->Calls(), IsEmpty());
    }
}
