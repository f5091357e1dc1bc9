// The lookups over tables that the shipped library cannot show: no module, two modules,
// names at the slot's limit.
#include "daemon/amodule.h"
#include "dynamicmodulehost/dynamicmodule.h"
#include "dynamicmodulehost/modulehost.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <string>

using DynamicModuleHost::CDynamicModule;
using DynamicModuleHost::ModuleNameSlot;
using DynamicModuleHost::ModuleTableEntry;

namespace {

struct NameHolder {
    std::wstring name;
};

// Holds its name in a base built before the framework part that keeps the pointer.
class NamedModule final : private NameHolder, public Daemon::AModule {
public:
    explicit NamedModule(const std::wstring& text) : NameHolder{text}, AModule(name.c_str()) {}
    ~NamedModule() = default;
};

const GUID kFirst = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kSecond = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

struct TwoModules {
    TwoModules(const std::wstring& a, const std::wstring& b) : first(a), second(b) {}
    NamedModule first;
    NamedModule second;
    CDynamicModule firstWrapper{&first};
    CDynamicModule secondWrapper{&second};
    ModuleTableEntry table[3] = {{kFirst, &firstWrapper}, {kSecond, &secondWrapper}, {}};
};

const ModuleTableEntry kEmptyTable[1] = {};

std::wstring Report(const char* function, int code, const std::wstring& message)
{
    return L"Error " + std::to_wstring(code) + L" in function " + std::wstring(function, function + strlen(function)) +
           L": " + message;
}

} // namespace

TEST(ModuleTable, EmptyTableFindsNothingAndListsNothing)
{
    RzTest::LogCapture log;
    EXPECT_EQ(nullptr, DynamicModuleHost::CreateModuleFromTable(kEmptyTable, nullptr));
    GUID id = kFirst;
    EXPECT_EQ(14, DynamicModuleHost::GetCLSIDFromTable(kEmptyTable, &id, L"Rerezud"));
    EXPECT_EQ(kFirst, id);
    ModuleNameSlot names[1] = {L"untouched"};
    EXPECT_EQ(0, DynamicModuleHost::GetModuleNamesFromTable(kEmptyTable, names, 0));
    EXPECT_STREQ(L"untouched", names[0]);
    EXPECT_EQ(1u, log.TextsContaining(Report("DynamicModuleHost::CreateModule", 14,
                                             L"Could not found daemon module (null)")).size());
    EXPECT_EQ(1u, log.TextsContaining(Report("DynamicModuleHost::GetCLSIDFromModuleName", 14,
                                             L"Could not found module with name Rerezud")).size());
}

TEST(ModuleTable, LookupsWalkEveryRowInOrder)
{
    TwoModules modules(L"Alpha", L"Beta");
    EXPECT_EQ(&modules.firstWrapper, DynamicModuleHost::CreateModuleFromTable(modules.table, L"*"));
    EXPECT_EQ(&modules.secondWrapper, DynamicModuleHost::CreateModuleFromTable(modules.table, L"bETA"));
    GUID id = {};
    EXPECT_EQ(0, DynamicModuleHost::GetCLSIDFromTable(modules.table, &id, L"Beta"));
    EXPECT_EQ(kSecond, id);

    ModuleNameSlot names[3] = {L"", L"", L"untouched"};
    EXPECT_EQ(0, DynamicModuleHost::GetModuleNamesFromTable(modules.table, names, 3));
    EXPECT_STREQ(L"Alpha", names[0]);
    EXPECT_STREQ(L"Beta", names[1]);
    EXPECT_STREQ(L"untouched", names[2]);
}

TEST(ModuleTable, TooFewSlotsKeepsTheNamesCopiedBefore)
{
    TwoModules modules(L"Alpha", L"Beta");
    RzTest::LogCapture log;
    ModuleNameSlot names[1] = {L""};
    EXPECT_EQ(10, DynamicModuleHost::GetModuleNamesFromTable(modules.table, names, 1));
    EXPECT_STREQ(L"Alpha", names[0]);
    EXPECT_EQ(1u, log.TextsContaining(Report("DynamicModuleHost::GetModuleNames", 10,
                                             L"Module names container has not enough memory to add all "
                                             L"available modules names")).size());
}

TEST(ModuleTable, NameOf259CharactersFitsItsSlotAndOf260IsRefused)
{
    TwoModules fits(std::wstring(259, L'a'), L"Beta");
    ModuleNameSlot names[2] = {};
    EXPECT_EQ(0, DynamicModuleHost::GetModuleNamesFromTable(fits.table, names, 2));
    EXPECT_EQ(std::wstring(259, L'a'), names[0]);

    TwoModules tooLong(L"Alpha", std::wstring(260, L'b'));
    RzTest::LogCapture log;
    ModuleNameSlot more[2] = {L"", L"untouched"};
    EXPECT_EQ(10, DynamicModuleHost::GetModuleNamesFromTable(tooLong.table, more, 2));
    EXPECT_STREQ(L"Alpha", more[0]);
    EXPECT_STREQ(L"untouched", more[1]);
    EXPECT_EQ(1u, log.TextsContaining(Report("DynamicModuleHost::GetModuleNames", 10,
                                             L"Size of a module name exceeded")).size());
}

TEST(ModuleTable, CaseInsensitiveMatchFoldsOnlyAsciiLetters)
{
    // U+00C4 and U+00E4 are upper and lower case of one letter, but not for the runtime's
    // default locale.
    TwoModules modules(L"M\u00e4dule", L"Beta");
    RzTest::LogCapture log;
    EXPECT_EQ(&modules.firstWrapper, DynamicModuleHost::CreateModuleFromTable(modules.table, L"m\u00e4DULE"));
    EXPECT_EQ(nullptr, DynamicModuleHost::CreateModuleFromTable(modules.table, L"M\u00c4DULE"));
    EXPECT_EQ(nullptr, DynamicModuleHost::CreateModuleFromTable(modules.table, L"Beta2"));
}

TEST(ModuleTable, NullArgumentsAreRefusedNotFollowed)
{
    TwoModules modules(L"Alpha", L"Beta");
    RzTest::LogCapture log;
    GUID id = {};
    EXPECT_EQ(11, DynamicModuleHost::GetCLSIDFromTable(modules.table, &id, nullptr));
    EXPECT_EQ(11, DynamicModuleHost::GetCLSIDFromTable(modules.table, nullptr, L"Alpha"));
    EXPECT_EQ(11, DynamicModuleHost::GetModuleNamesFromTable(modules.table, nullptr, 4));
    EXPECT_EQ(10, DynamicModuleHost::GetModuleNamesFromTable(modules.table, nullptr, 0));
}

TEST(WrapperManager, OneWrapperPerModuleThatLeavesItsModuleAlone)
{
    NamedModule a(L"A");
    NamedModule b(L"B");
    {
        DynamicModuleHost::CDynamicModuleManager manager;
        DynamicModuleHost::IDynamicModule* wrapper = manager.GetDynamicModuleWrapper(&a);
        ASSERT_NE(nullptr, wrapper);
        EXPECT_EQ(wrapper, manager.GetDynamicModuleWrapper(&a));
        EXPECT_NE(wrapper, manager.GetDynamicModuleWrapper(&b));
        EXPECT_EQ(&a, wrapper->GetModule());
        EXPECT_EQ(0x01010000u, wrapper->GetVersion());
        EXPECT_EQ(wrapper, wrapper->Destroy(1));
        EXPECT_EQ(wrapper, manager.GetDynamicModuleWrapper(&a));
    }
    // The manager freed its wrappers; the modules are still whole.
    EXPECT_STREQ(L"A", static_cast<Daemon::IModule&>(a).GetName());
}
