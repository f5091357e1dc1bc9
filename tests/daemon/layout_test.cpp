// The interfaces that cross the library boundary, called and served slot by slot through
// raw virtual tables, as a host built by another compiler lays them out.
#include "daemon/alisteningmodule.h"
#include "daemon/dependency.h"
#include "daemon/frameworkids.h"
#include "tests/daemon/testmodules.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using RzTest::Journal;

namespace {

const GUID kRawClass = RzTest::TestGuid(40);
const GUID kRawInterface = RzTest::TestGuid(41);

template <class R, class... A>
R CallSlot(void* object, int slot, A... args)
{
    void* const* table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<R (*)(void*, A...)>(table[slot])(object, args...);
}

// Plain structures whose first word points at a table of plain functions taking the
// object first: what any compiler's x64 code calls through an interface pointer.
struct RawObject {
    void* const* table;
    Journal* journal;
    void* offered;       // a module's interface, or what a host serves
};

void Note(RawObject* self, const char* what) { self->journal->push_back(what); }
void Unexpected(RawObject* self) { Note(self, "unexpected slot"); }

Daemon::IModule* HostFindModule(RawObject* self, const GUID* classId)
{
    Note(self, "host.2 FindModule");
    return IsEqualGUID(*classId, kRawClass) ? static_cast<Daemon::IModule*>(self->offered) : nullptr;
}
int HostStateChanged(RawObject* self)
{
    Note(self, "host.4 OnModuleStateChanged");
    return 0;
}
void* const kHostTable[] = {reinterpret_cast<void*>(&Unexpected), reinterpret_cast<void*>(&Unexpected),
                            reinterpret_cast<void*>(&HostFindModule), reinterpret_cast<void*>(&Unexpected),
                            reinterpret_cast<void*>(&HostStateChanged)};

void* RequesterFindInterface(RawObject* self, const GUID* id)
{
    Note(self, "requester.1 FindInterface");
    return IsEqualGUID(*id, Daemon::kDaemonManagerId) ? self : nullptr;
}
void* const kRequesterTable[] = {reinterpret_cast<void*>(&Unexpected),
                                 reinterpret_cast<void*>(&RequesterFindInterface)};

void* ModuleFindInterface(RawObject* self, const GUID* id)
{
    Note(self, "dep.1 FindInterface");
    return IsEqualGUID(*id, kRawInterface) ? self->offered : nullptr;
}
int ModuleInit(RawObject* self, void*) { return Note(self, "dep.6 Init"), 0; }
void ModuleUninit(RawObject* self, void*) { Note(self, "dep.7 Uninit"); }
int ModuleStart(RawObject* self, void*) { return Note(self, "dep.8 Start"), 0; }
void ModuleStop(RawObject* self, void*) { Note(self, "dep.9 Stop"); }
void* const kModuleTable[] = {
    reinterpret_cast<void*>(&Unexpected),  reinterpret_cast<void*>(&ModuleFindInterface),
    reinterpret_cast<void*>(&Unexpected),  reinterpret_cast<void*>(&Unexpected),
    reinterpret_cast<void*>(&Unexpected),  reinterpret_cast<void*>(&Unexpected),
    reinterpret_cast<void*>(&ModuleInit),  reinterpret_cast<void*>(&ModuleUninit),
    reinterpret_cast<void*>(&ModuleStart), reinterpret_cast<void*>(&ModuleStop),
    reinterpret_cast<void*>(&Unexpected)};

} // namespace

TEST(BoundaryLayout, EveryOperationSitsInItsSlot)
{
    Journal journal;
    int rawInterface = 0;
    RawObject dependency{kModuleTable, &journal, &rawInterface};
    RawObject host{kHostTable, &journal, &dependency};
    RawObject requester{kRequesterTable, &journal, nullptr};
    void* bound = nullptr;
    RzTest::TestModule module(L"M", &journal, L"Module M");
    module.dependencies = {{kRawClass, kRawInterface, &bound, 0}};
    Daemon::IModule* m = &module.Module();
    auto take = [&journal] {
        Journal taken = journal;
        journal.clear();
        return taken;
    };
    const std::string notified = "host.4 OnModuleStateChanged";

    // Daemon::IModule. Slot 0 frees nothing: the module goes on answering.
    EXPECT_EQ(m, CallSlot<void*>(m, 0, 1u));
    EXPECT_EQ(m, CallSlot<void*>(m, 1, &Daemon::kModuleInterfaceId));
    CallSlot<void>(m, 2, static_cast<void*>(&host));
    EXPECT_STREQ(L"M", CallSlot<const wchar_t*>(m, 3));
    EXPECT_STREQ(L"Module M", CallSlot<const wchar_t*>(m, 4));
    EXPECT_EQ(0, CallSlot<int>(m, 5));
    {
        RzTest::LogCapture trace(4);
        EXPECT_EQ(0, CallSlot<int>(m, 6, static_cast<void*>(&requester)));
        ASSERT_EQ(1u, trace.Texts().size());
        EXPECT_NE(std::wstring::npos, trace.Texts()[0].find(L"from daemon manager"));
    }
    EXPECT_EQ((Journal{"requester.1 FindInterface", "requester.1 FindInterface", "M.EnumDependencies",
                       "host.2 FindModule", "dep.6 Init", "dep.1 FindInterface", "M.Initialize", notified}),
              take());
    EXPECT_EQ(&rawInterface, bound);
    EXPECT_EQ(1, CallSlot<int>(m, 5));
    EXPECT_EQ(0, CallSlot<int>(m, 8, static_cast<void*>(&requester)));
    EXPECT_EQ(2, CallSlot<int>(m, 5));

    // Daemon::IExtensible, and the listener it gives for kind 1.
    void* extensible = static_cast<Daemon::IExtensible*>(&module);
    EXPECT_EQ(m, CallSlot<void*>(extensible, 0, 1u));
    void* listener = CallSlot<void*>(extensible, 1, 1, intptr_t{0}, intptr_t{0});
    ASSERT_EQ(static_cast<void*>(static_cast<Daemon::IModuleEventListener*>(&module)), listener);
    EXPECT_EQ(m, CallSlot<void*>(listener, 0, 1u));
    Daemon::DaemonEvent stop{6}, start{5};
    EXPECT_EQ(0, CallSlot<int>(listener, 1, &stop));
    EXPECT_EQ(1, CallSlot<int>(m, 5));
    EXPECT_EQ(0, CallSlot<int>(listener, 1, &start));
    EXPECT_EQ(2, CallSlot<int>(m, 5));

    CallSlot<void>(m, 9, static_cast<void*>(&requester));
    CallSlot<void>(m, 7, static_cast<void*>(&requester));
    EXPECT_EQ(0, CallSlot<int>(m, 5));
    EXPECT_EQ(nullptr, bound);
    EXPECT_EQ((Journal{"requester.1 FindInterface", "requester.1 FindInterface", "dep.8 Start", "M.Start", notified,
                       "M.Stop", "dep.9 Stop", notified, "dep.8 Start", "M.Start", notified,
                       "requester.1 FindInterface", "requester.1 FindInterface", "M.Stop", "dep.9 Stop", notified,
                       "requester.1 FindInterface", "requester.1 FindInterface", "M.Uninitialize", "dep.7 Uninit",
                       notified}),
              take());
    module.hook5Result = 55;
    EXPECT_EQ(55, CallSlot<intptr_t>(m, 10, intptr_t{1}, intptr_t{2}));

    // IModuleHooks.
    void* hooks = static_cast<IModuleHooks*>(&module);
    EXPECT_EQ(m, CallSlot<void*>(hooks, 0, 1u));
    module.initializeResult = 3;
    module.startResult = 4;
    EXPECT_EQ(3, CallSlot<int>(hooks, 1));
    EXPECT_EQ(0, CallSlot<int>(hooks, 2));
    EXPECT_EQ(4, CallSlot<int>(hooks, 3));
    EXPECT_EQ(0, CallSlot<int>(hooks, 4));
    EXPECT_EQ((Journal{"M.Initialize", "M.Uninitialize", "M.Start", "M.Stop"}), take());
    EXPECT_EQ(55, CallSlot<intptr_t>(hooks, 5, intptr_t{9}));
    EXPECT_EQ((std::vector<intptr_t>{2, 9}), module.hook5Arguments);
    int extension = 0;
    module.extensionResult = &extension;
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(kind == 1 ? listener : &extension, CallSlot<void*>(hooks, 6 + kind, kind, intptr_t{7}, intptr_t{8}));
    ASSERT_EQ(4u, module.extensionCalls.size());
    EXPECT_EQ(4, module.extensionCalls[3].getter);
    EXPECT_EQ(8, module.extensionCalls[3].b);
    DependencyEnumTarget target;
    EXPECT_EQ(0, CallSlot<int>(hooks, 11, &target));
    EXPECT_EQ(1u, target.Records().size());
    EXPECT_EQ((Journal{"M.EnumDependencies"}), take());

    // DependencyEnumTarget.
    EXPECT_EQ(static_cast<void*>(&target), CallSlot<void*>(&target, 0, 1u));
    void* out = nullptr;
    EXPECT_EQ(0, CallSlot<int>(&target, 1, &kRawClass, &kRawInterface, &out, kDependencyOptional));
    ASSERT_EQ(2u, target.Records().size());
    EXPECT_TRUE(IsEqualGUID(kRawInterface, target.Records()[1].interfaceId));
    EXPECT_EQ(&out, target.Records()[1].out);
    EXPECT_EQ(kDependencyOptional, target.Records()[1].flags);

    // IDaemonHost as this library declares it: the test host's slots by index.
    RzTest::FakeDaemonHost fake;
    RzTest::FakeDependency served(L"S", nullptr);
    fake.AddModule(kRawClass, &served);
    CallSlot<void>(&fake, 0);
    CallSlot<void>(&fake, 1);
    CallSlot<void>(&fake, 3);
    EXPECT_EQ(3, fake.reservedCalls);
    EXPECT_EQ(&served, CallSlot<Daemon::IModule*>(&fake, 2, &kRawClass));
    CallSlot<int>(&fake, 4);
    EXPECT_EQ(1, fake.notifications);

    EXPECT_TRUE(journal.empty());  // and no slot the library must not call was reached
}
