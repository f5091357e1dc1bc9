// The shipped library as the host sees it: loaded with LoadLibraryW, its exports found by
// their plain names and the wrapper called through its raw virtual table.
#include "daemon/imodule.h"
#include "dynamicmodulehost/idynamicmodule.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/waits.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using CreateModuleFn = void* (*)(const wchar_t* name);
using ReleaseModuleFn = void (*)();
using GetModuleNamesFn = int (*)(wchar_t (*names)[260], uint64_t count);
using GetClsidFn = int (*)(GUID* classId, const wchar_t* name);

// The module's class id, as the host's configuration names it.
const GUID kModuleClassId = {0x5c7e29a4, 0x93d1, 0x4b6f, {0x8e, 0x02, 0xa6, 0x1f, 0x3b, 0x7d, 0x4c, 0x58}};

template <class R, class... A>
R CallSlot(void* object, int slot, A... args)
{
    void* const* table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<R (*)(void*, A...)>(table[slot])(object, args...);
}

class ModuleExports : public testing::Test {
protected:
    void SetUp() override
    {
        m_library = LoadLibraryW(L"RerezudDaemonModule.dll");
        ASSERT_NE(nullptr, m_library) << GetLastError();
        createModule = Export<CreateModuleFn>("CreateModule");
        releaseModule = Export<ReleaseModuleFn>("ReleaseModule");
        getModuleNames = Export<GetModuleNamesFn>("GetModuleNames");
        getClsid = Export<GetClsidFn>("GetCLSIDFromModuleName");
        ASSERT_TRUE(createModule && releaseModule && getModuleNames && getClsid);
    }
    void TearDown() override
    {
        if (m_library != nullptr)
            FreeLibrary(m_library);
    }

    template <class Fn>
    Fn Export(const char* name)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_library, name)));
    }

    CreateModuleFn createModule = nullptr;
    ReleaseModuleFn releaseModule = nullptr;
    GetModuleNamesFn getModuleNames = nullptr;
    GetClsidFn getClsid = nullptr;

private:
    HMODULE m_library = nullptr;
    // The module's Init makes its lists there.
    RzTest::DataFolderGuard m_dataFolder;
};

} // namespace

TEST_F(ModuleExports, EveryWayOfNamingTheModuleGivesTheSameWrapper)
{
    void* wrapper = createModule(L"Rerezud");
    ASSERT_NE(nullptr, wrapper);
    for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L"*", L"REREZUD", L"rErEzUd"})
        EXPECT_EQ(wrapper, createModule(name)) << (name ? name : L"(null)");
    for (const wchar_t* name : {L"Rerezud2", L"", L"Rere", L"**"})
        EXPECT_EQ(nullptr, createModule(name)) << name;
    releaseModule();
    EXPECT_EQ(wrapper, createModule(L"Rerezud"));
}

TEST_F(ModuleExports, WrapperSlotsGiveVersionAndTheModule)
{
    void* wrapper = createModule(nullptr);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(0x01010000u, CallSlot<uint32_t>(wrapper, 1));
    void* module = CallSlot<void*>(wrapper, 2);
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(module, CallSlot<void*>(wrapper, 2));
    // Slot 0 destroys nothing: the wrapper stays the library's.
    EXPECT_EQ(wrapper, CallSlot<void*>(wrapper, 0, 1u));
    EXPECT_EQ(module, CallSlot<void*>(wrapper, 2));
    // IModule: slot 3 the name, 4 the description, 5 the state.
    EXPECT_STREQ(L"Rerezud", CallSlot<const wchar_t*>(module, 3));
    EXPECT_STREQ(L"Rerezud", CallSlot<const wchar_t*>(module, 4));
    EXPECT_EQ(0, CallSlot<int>(module, 5));
}

TEST_F(ModuleExports, ClassIdOnlyForTheExactName)
{
    GUID id = {};
    EXPECT_EQ(0, getClsid(&id, L"Rerezud"));
    EXPECT_EQ(kModuleClassId, id);
    for (const wchar_t* name : {L"rerezud", L"*", L"REREZUD", L""}) {
        GUID untouched = {};
        EXPECT_EQ(14, getClsid(&untouched, name)) << name;
        EXPECT_EQ(GUID{}, untouched);
    }
}

TEST_F(ModuleExports, NamesFillOneSlotAndLeaveTheRest)
{
    wchar_t names[2][260];
    wmemset(&names[0][0], L'x', 2 * 260);
    EXPECT_EQ(10, getModuleNames(names, 0));
    EXPECT_EQ(L'x', names[0][0]);
    EXPECT_EQ(0, getModuleNames(names, 2));
    EXPECT_STREQ(L"Rerezud", names[0]);
    EXPECT_EQ(L'x', names[0][8]);
    EXPECT_EQ(L'x', names[1][0]);
}

TEST_F(ModuleExports, ExportsAnswerTheSameFromManyThreadsAtOnce)
{
    // The first call of any export builds the table; racing first calls must agree.
    constexpr int kThreads = 8;
    void* seen[kThreads] = {};
    HANDLE threads[kThreads];
    struct Context {
        CreateModuleFn create;
        void** out;
    } contexts[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        contexts[i] = {createModule, &seen[i]};
        threads[i] = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                auto* c = static_cast<Context*>(p);
                *c->out = c->create(L"Rerezud");
                return 0;
            },
            &contexts[i], 0, nullptr);
        ASSERT_NE(nullptr, threads[i]);
    }
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(kThreads, threads, TRUE, RzTest::kHangMs));
    for (int i = 0; i < kThreads; ++i) {
        CloseHandle(threads[i]);
        EXPECT_NE(nullptr, seen[i]);
        EXPECT_EQ(seen[0], seen[i]);
    }
}

TEST_F(ModuleExports, HostDrivesTheModuleThroughItsLifecycleSlots)
{
    struct Requester final : Common::IInterfaceProvider {
        void* Destroy(unsigned int) override { return this; }
        void* FindInterface(const GUID&) override { return nullptr; }
    } requester;
    void* wrapper = createModule(L"Rerezud");
    ASSERT_NE(nullptr, wrapper);
    void* module = CallSlot<void*>(wrapper, 2);
    CallSlot<void>(module, 2, static_cast<void*>(nullptr));  // SetHost: none
    EXPECT_EQ(0, CallSlot<int>(module, 6, static_cast<void*>(&requester)));   // Init
    EXPECT_EQ(1, CallSlot<int>(module, 5));
    EXPECT_EQ(0, CallSlot<int>(module, 8, static_cast<void*>(&requester)));   // Start
    EXPECT_EQ(2, CallSlot<int>(module, 5));
    CallSlot<void>(module, 9, static_cast<void*>(&requester));                // Stop
    EXPECT_EQ(1, CallSlot<int>(module, 5));
    CallSlot<void>(module, 7, static_cast<void*>(&requester));                // Uninit
    EXPECT_EQ(0, CallSlot<int>(module, 5));
}
