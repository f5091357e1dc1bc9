#include "casmore/rerezudmodule/rerezudmodulelib/source/crashreporter.h"

#include "productinfo/libraryloader.h"
#include "tests/fakes/sharedmemory/fakesharedmemory.h"
#include "tests/support/logcapture.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Sleeps = std::vector<uint32_t>;

const wchar_t* const kTestExceptionVariable = L"QLSVC_SENTRY_DEBUGGER";

std::wstring FakeBesideProgram()
{
    return RzTest::ProgramFolder() + L"QuellanSharedMemory.dll";
}

class SleepRecorder {
public:
    Rerezud::CCrashReporter::SleepFunction Function()
    {
        return [this](uint32_t ms) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sleeps.push_back(ms);
        };
    }
    Sleeps Recorded() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }

private:
    mutable std::mutex m_mutex;
    Sleeps m_sleeps;
};

// The stand-in beside the test program, loaded by the test; reporters look in a folder
// below the program's ("" for the program's own) and record their pauses.
class CrashReporterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_fake.Loaded()); }

    Rerezud::CCrashReporter Reporter(const std::wstring& subfolder = L"")
    {
        return Rerezud::CCrashReporter(RzTest::ProgramFolder() + subfolder, m_sleeps.Function());
    }

    RzTest::FakeSharedMemory m_fake{FakeBesideProgram()};
    SleepRecorder m_sleeps;
};

void Report(Rerezud::CCrashReporter& reporter, const std::function<void()>& raise)
{
    try {
        raise();
    } catch (...) {
        reporter.ReportCurrentException();
    }
}

} // namespace

// The module's own default: the sibling beside this library, the product's channel name,
// the text without its terminator, flags 0.
TEST_F(CrashReporterTest, BreadcrumbReachesTheSiblingBesideTheLibraryAsSent)
{
    RzTest::LogCapture log(4);
    Rerezud::CCrashReporter reporter;
    reporter.InitCrashReportClient();
    ASSERT_TRUE(reporter.HasClient());
    EXPECT_EQ(1, reporter.AttemptsMade());
    EXPECT_EQ(1u, log.TextsContaining(L"[Rerezud]-[Sentry]init client successful").size());

    reporter.SendBreadcrumb("Rerezud::CDaemonModule::Initialize()");
    reporter.SendBreadcrumb("");
    const auto messages = m_fake.Messages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("Rerezud::CDaemonModule::Initialize()", messages[0].data);
    EXPECT_EQ("TestChannel", messages[0].channel);  // the product-information answer
    EXPECT_EQ(0u, messages[0].flags);
    EXPECT_EQ("", messages[1].data);
    EXPECT_EQ(1, m_fake.Control().createCalls);
}

// A system without the newer search flags refuses them as an invalid parameter; both
// siblings still load, by the older search from their own folder: the client is made, on
// the channel that the product names.
namespace {

std::vector<std::wstring> g_refusedLoads;

HMODULE WINAPI RefuseSearchFlags(const wchar_t* path, HANDLE file, DWORD flags)
{
    if ((flags & (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)) != 0) {
        g_refusedLoads.push_back(path);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(path, file, flags);
}

} // namespace

TEST_F(CrashReporterTest, SiblingsLoadWhereTheSearchFlagsAreRefused)
{
    const Torvane::LoadLibraryExFunction previous = Torvane::SetLoadLibraryExFunction(&RefuseSearchFlags);
    Rerezud::CCrashReporter reporter;
    reporter.SendBreadcrumb("crumb");
    Torvane::SetLoadLibraryExFunction(previous);

    EXPECT_EQ((std::vector<std::wstring>{RzTest::ProgramFolder() + L"ProductInfo.dll", FakeBesideProgram()}),
              g_refusedLoads);
    const auto messages = m_fake.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("crumb", messages[0].data);
    EXPECT_EQ("TestChannel", messages[0].channel);
}

// Each breadcrumb without a client makes one attempt, until three attempts were made.
TEST_F(CrashReporterTest, BreadcrumbsCreateTheClientWithinThreeAttemptsNeverMore)
{
    struct Case {
        LONG createFailures;
        LONG initialiseFailures;
        Strings sent;
        LONG createCalls;
        LONG initialiseCalls;
        int32_t attempts;
    };
    const Case cases[] = {
        {0, 0, {"1", "2", "3", "4"}, 1, 1, 1},
        {0, 2, {"3", "4"}, 3, 3, 3},
        {2, 0, {"3", "4"}, 3, 1, 3},
        {1, 1, {"3", "4"}, 3, 2, 3},
        {0, 3, {}, 3, 3, 3},
        {3, 0, {}, 3, 0, 3},
    };
    for (const Case& c : cases) {
        m_fake.Reset();
        m_fake.Control().createFailures = c.createFailures;
        m_fake.Control().initialiseFailures = c.initialiseFailures;
        Rerezud::CCrashReporter reporter = Reporter();
        for (const char* text : {"1", "2", "3", "4"})
            reporter.SendBreadcrumb(text);
        const std::string name = std::to_string(c.createFailures) + "/" + std::to_string(c.initialiseFailures);
        EXPECT_EQ(c.sent, m_fake.Data()) << name;
        EXPECT_EQ(c.createCalls, m_fake.Control().createCalls) << name;
        EXPECT_EQ(c.initialiseCalls, m_fake.Control().initialiseCalls) << name;
        EXPECT_EQ(c.attempts, reporter.AttemptsMade()) << name;
        EXPECT_TRUE(m_sleeps.Recorded().empty()) << name;
    }
}

// Without a usable sibling the module goes on: nothing is sent, nothing is logged but the
// level-4 line of a failed initialisation, and an exception report tries three more
// times with a pause after each.
TEST_F(CrashReporterTest, MissingOrUnusableSiblingLeavesTheReporterSilent)
{
    struct Case {
        const wchar_t* folder;
        LONG initialiseFailures;
        size_t failedLines;
    };
    const Case cases[] = {
        {L"sharedmemory-missing\\", 0, 0},
        {L"sharedmemory-noexport\\", 0, 0},
        {L"", 99, 6},
    };
    for (const Case& c : cases) {
        m_fake.Reset();
        m_fake.Control().initialiseFailures = c.initialiseFailures;
        SleepRecorder sleeps;
        Rerezud::CCrashReporter reporter(RzTest::ProgramFolder() + c.folder, sleeps.Function());
        RzTest::LogCapture log(4);
        for (int i = 0; i < 5; ++i)
            reporter.SendBreadcrumb("crumb");
        EXPECT_EQ(3, reporter.AttemptsMade()) << c.folder;
        Report(reporter, [] { throw std::runtime_error("lost"); });
        EXPECT_EQ(3, reporter.AttemptsMade()) << c.folder;
        EXPECT_EQ((Sleeps{500, 500, 500}), sleeps.Recorded()) << c.folder;
        EXPECT_FALSE(reporter.HasClient());
        EXPECT_TRUE(m_fake.Data().empty()) << c.folder;
        EXPECT_EQ(std::vector<std::wstring>(c.failedLines, L"[Rerezud]-[Sentry]init client failed"), log.Texts())
            << c.folder;
    }
}

// A client that fails to initialise is dropped and its library freed; a working one
// keeps its library loaded.
TEST_F(CrashReporterTest, FailedInitialiseUnloadsTheLibraryAndAWorkingClientKeepsIt)
{
    RzTest::LogCapture log(4);
    m_fake.Control().initialiseFailures = 1;
    Rerezud::CCrashReporter failing = Reporter();
    failing.InitCrashReportClient();
    EXPECT_FALSE(failing.HasClient());
    EXPECT_EQ(std::vector<std::wstring>{L"[Rerezud]-[Sentry]init client failed"}, log.Texts());
    EXPECT_TRUE(m_fake.UnloadAndCheckGone());

    RzTest::FakeSharedMemory again(FakeBesideProgram());
    Rerezud::CCrashReporter working = Reporter();
    working.InitCrashReportClient();
    EXPECT_TRUE(working.HasClient());
    EXPECT_FALSE(again.UnloadAndCheckGone());
}

// Exceptions from the client's code are dropped. The one thrown while initialising is
// finished with before its library is freed: the test holds no reference of its own
// there, so a freed library would take the exception's code with it.
TEST_F(CrashReporterTest, ClientExceptionsAreDropped)
{
    ASSERT_TRUE(m_fake.UnloadAndCheckGone());
    ASSERT_TRUE(SetEnvironmentVariableW(kFakeSharedMemoryThrowOnInitialiseVariable, L"1"));
    Rerezud::CCrashReporter reporter = Reporter();
    reporter.SendBreadcrumb("while initialise throws");
    SetEnvironmentVariableW(kFakeSharedMemoryThrowOnInitialiseVariable, nullptr);
    EXPECT_FALSE(reporter.HasClient());
    EXPECT_EQ(nullptr, GetModuleHandleW(FakeBesideProgram().c_str()));

    RzTest::FakeSharedMemory fake(FakeBesideProgram());
    fake.Control().throwOnSend = 1;
    reporter.SendBreadcrumb("while send throws");
    ASSERT_TRUE(reporter.HasClient());
    Report(reporter, [] { throw std::runtime_error("while send throws"); });
    fake.Control().throwOnSend = 0;
    reporter.SendBreadcrumb("after");
    EXPECT_EQ(Strings{"after"}, fake.Data());
}

TEST_F(CrashReporterTest, StandardExceptionsAreSentAsErrorAndTheirTextByteForByte)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
    };
    const std::system_error systemError(std::error_code(5, std::system_category()), "CreateFileW");
    struct Custom : std::exception {
        const char* what() const noexcept override { return "custom \xC3\xA9\t text"; }
    };
    const Case cases[] = {
        {"runtime_error", [] { throw std::runtime_error("device list failed"); }},
        {"system_error", [&] { throw systemError; }},
        {"empty text", [] { throw std::logic_error(""); }},
        {"own subclass", [] { throw Custom(); }},
        {"bad_alloc", [] { throw std::bad_alloc(); }},
    };
    Strings expected;
    Rerezud::CCrashReporter reporter = Reporter();
    reporter.InitCrashReportClient();
    ASSERT_TRUE(reporter.HasClient());
    for (const Case& c : cases) {
        Report(reporter, c.raise);
        try {
            c.raise();
        } catch (const std::exception& e) {
            expected.push_back(std::string("error-") + e.what());
        }
    }
    EXPECT_EQ(expected, m_fake.Data());
    EXPECT_EQ("error-", m_fake.Data().at(2));
    EXPECT_TRUE(m_sleeps.Recorded().empty());  // a client was there: no retry, no pause
}

TEST_F(CrashReporterTest, OtherExceptionsAndNoExceptionSendNothing)
{
    Rerezud::CCrashReporter reporter = Reporter();
    reporter.InitCrashReportClient();
    Report(reporter, [] { throw 42; });
    Report(reporter, [] { throw std::string("not a standard exception"); });
    reporter.ReportCurrentException();  // outside any handler
    EXPECT_TRUE(m_fake.Data().empty());
}

// Every exception report counts its attempts from 0, and pauses after each, also after
// the one that made the client.
TEST_F(CrashReporterTest, ExceptionReportRetriesAMissingClientWithAPauseAfterEachTry)
{
    struct Case {
        LONG initialiseFailures;
        Sleeps pauses;
        Strings sent;
    };
    const Case cases[] = {
        {0, {500}, {"error-x"}},
        {2, {500, 500, 500}, {"error-x"}},
        {3, {500, 500, 500}, {}},
    };
    for (const Case& c : cases) {
        m_fake.Reset();
        SleepRecorder sleeps;
        Rerezud::CCrashReporter reporter(RzTest::ProgramFolder(), sleeps.Function());
        m_fake.Control().initialiseFailures = 3;
        for (int i = 0; i < 3; ++i)
            reporter.SendBreadcrumb("spent");  // uses up the breadcrumbs' attempts
        m_fake.Control().initialiseFailures = c.initialiseFailures;
        Report(reporter, [] { throw std::runtime_error("x"); });
        EXPECT_EQ(c.pauses, sleeps.Recorded()) << c.initialiseFailures;
        EXPECT_EQ(c.sent, m_fake.Data()) << c.initialiseFailures;
    }
}

TEST_F(CrashReporterTest, TestExceptionOnlyWhenTheVariableIsSet)
{
    struct Case {
        const wchar_t* value;  // null: not set
        Strings sent;
    };
    const Case cases[] = {
        {nullptr, {}},
        {L"1", {"error-Test exception from Rerezud!"}},
        {L"", {"error-Test exception from Rerezud!"}},
    };
    for (const Case& c : cases) {
        m_fake.Reset();
        ASSERT_TRUE(SetEnvironmentVariableW(kTestExceptionVariable, c.value) || c.value == nullptr);
        Rerezud::CCrashReporter reporter = Reporter();
        reporter.InitCrashReportClient();
        reporter.RaiseTestExceptionIfRequested();
        SetEnvironmentVariableW(kTestExceptionVariable, nullptr);
        EXPECT_EQ(c.sent, m_fake.Data()) << (c.value ? "set" : "unset");
    }
}

// Breadcrumbs from several threads while no client exists make exactly one client, and
// every one of them is sent once.
TEST_F(CrashReporterTest, ConcurrentBreadcrumbsMakeOneClientAndLoseNothing)
{
    Rerezud::CCrashReporter reporter = Reporter();
    constexpr int kThreads = 8;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                reporter.SendBreadcrumb((std::to_string(t) + ":" + std::to_string(i)).c_str());
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, m_fake.Control().createCalls);
    Strings sent = m_fake.Data();
    std::sort(sent.begin(), sent.end());
    Strings expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            expected.push_back(std::to_string(t) + ":" + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, sent);
}

// The client crosses the library boundary: Send is slot 0 and Initialise slot 4.
TEST(CrashReportClient, SendAndInitialiseSitInTheirSlots)
{
    class Recording : public CrashReportClient {
    public:
        std::string calls;
        int Send(const void* data, uint64_t length, uint32_t) override
        {
            calls += "send:" + std::string(static_cast<const char*>(data), length) + ";";
            return 0;
        }
        void Reserved2() override { calls += "2;"; }
        void Reserved3() override { calls += "3;"; }
        void Reserved4() override { calls += "4;"; }
        bool Initialise() override
        {
            calls += "init;";
            return true;
        }
    } client;
    void** vtable = *reinterpret_cast<void***>(&client);
    using SendSlot = int (*)(CrashReportClient*, const void*, uint64_t, uint32_t);
    using InitialiseSlot = bool (*)(CrashReportClient*);
    EXPECT_EQ(0, reinterpret_cast<SendSlot>(vtable[0])(&client, "ab", 2, 0));
    EXPECT_TRUE(reinterpret_cast<InitialiseSlot>(vtable[4])(&client));
    EXPECT_EQ("send:ab;init;", client.calls);
}
