#include "common/failurereporting.h"

#include "common/report.h"
#include "tests/support/debugcapture.h"
#include "tests/support/failurecapture.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

using Common::FailureKind;

std::wstring Expected(const char* kind, unsigned line, DWORD thread, HRESULT hr, const char* function)
{
    wchar_t text[512];
    _snwprintf(text, 512, L"failurereporting_test.cpp(%u): %S tid(%x) %08X %s [%S]\n", line, kind,
               static_cast<unsigned>(thread), static_cast<unsigned>(hr), Common::HResultText(hr), function);
    text[511] = L'\0';
    return text;
}

TEST(FailureReporting, FailuresReachTheListenerAndTheDebuggerOutputButNotTheLog)
{
    RzTest::DebugOutputCapture debug;
    RzTest::LogCapture log;
    RzTest::FailureCapture failures;
    const unsigned loggedLine = __LINE__ + 1;
    EXPECT_EQ(E_ACCESSDENIED, RZ_LOG_IF_FAILED(E_ACCESSDENIED));
    const unsigned returnedLine = __LINE__ + 1;
    EXPECT_EQ(E_OUTOFMEMORY, RZ_RETURNED_IF_FAILED(E_OUTOFMEMORY));

    const auto reported = failures.Failures();
    ASSERT_EQ(2u, reported.size());
    const DWORD self = GetCurrentThreadId();
    EXPECT_EQ(FailureKind::Logged, reported[0].kind);
    EXPECT_EQ(E_ACCESSDENIED, reported[0].hr);
    EXPECT_EQ("failurereporting_test.cpp", reported[0].file);
    EXPECT_EQ(loggedLine, reported[0].line);
    EXPECT_EQ("TestBody", reported[0].function);
    EXPECT_EQ(self, reported[0].threadId);
    EXPECT_EQ(FailureKind::Returned, reported[1].kind);
    EXPECT_EQ(returnedLine, reported[1].line);

    EXPECT_EQ(1u, debug.Count(Expected("LogHr", loggedLine, self, E_ACCESSDENIED, "TestBody")));
    EXPECT_EQ(1u, debug.Count(Expected("ReturnHr", returnedLine, self, E_OUTOFMEMORY, "TestBody")));
    EXPECT_TRUE(log.Texts().empty());
}

TEST(FailureReporting, SuccessPassesUnreportedAndTheLastErrorStays)
{
    RzTest::FailureCapture failures;
    for (HRESULT hr : {S_OK, S_FALSE, HRESULT{2}})
        EXPECT_EQ(hr, RZ_LOG_IF_FAILED(hr));
    EXPECT_TRUE(failures.Failures().empty());

    SetLastError(1234);
    RZ_RETURNED_IF_FAILED(E_FAIL);
    EXPECT_EQ(1234u, GetLastError());
}

TEST(FailureReporting, ListenerIsRestoredAndSeesEveryThread)
{
    RzTest::FailureCapture outer;
    {
        RzTest::FailureCapture inner;
        DWORD otherId = 0;
        std::thread other([&] {
            otherId = GetCurrentThreadId();
            RZ_LOG_IF_FAILED(E_FAIL);
        });
        other.join();
        ASSERT_EQ(1u, inner.Failures().size());
        EXPECT_EQ(otherId, inner.Failures()[0].threadId);
    }
    EXPECT_TRUE(outer.Failures().empty());
    RZ_LOG_IF_FAILED(E_FAIL);
    EXPECT_EQ(1u, outer.Failures().size());
}

} // namespace
