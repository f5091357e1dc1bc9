#include "productinfo/productinfo.h"

#include "common/errorcodes.h"
#include "common/format.h"
#include "common/uniqueresource.h"
#include "productinfo/productinfokeys.h"
#include "tests/productinfo/doubles.h"
#include "tests/productinfo/testtree.h"
#include "tests/support/debugcapture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Torvane::ProductInfoResult;

// {5C1B0E7E-2F0A-4B8E-9D51-0C6A2E4D7F13}: a key that no test configures by name.
constexpr GUID kOtherKey = {0x5c1b0e7e, 0x2f0a, 0x4b8e, {0x9d, 0x51, 0x0c, 0x6a, 0x2e, 0x4d, 0x7f, 0x13}};

// One copy of the lookup library in a folder of the tree: it searches from there, with a
// loader cache and interned texts of its own. Unloading it frees what its loader loaded.
class Probe {
public:
    Probe(const RzTest::TestTree& tree, const std::wstring& folder)
    {
        const std::wstring path = tree.CopyIn(RzTest::ProbeLibrary(), folder + L"\\rzpiprobe.dll");
        m_module.Reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        EXPECT_TRUE(m_module) << "cannot load the probe: " << GetLastError();
        if (m_module)
            m_lookup = reinterpret_cast<Lookup>(
                reinterpret_cast<void*>(GetProcAddress(m_module.Get(), "RzProbeGetProductInfoEntry")));
    }

    ProductInfoResult Get(const GUID& key, const wchar_t* defaultValue) const
    {
        ProductInfoResult result = {L"(not called)", -1};
        if (m_lookup != nullptr)
            m_lookup(&key, defaultValue, &result);
        return result;
    }
    void Unload() { m_module.Reset(); }

private:
    using Lookup = void (*)(const GUID*, const wchar_t*, ProductInfoResult*);
    Common::UniqueHmodule m_module;
    Lookup m_lookup = nullptr;
};

std::wstring Text(const wchar_t* value)
{
    return value != nullptr ? value : L"(null)";
}

std::wstring ReportWithoutMessage(int code, const char* function)
{
    wchar_t line[512];
    Common::FormatBounded(line, 512, L"Error %d (%s) in function %S\n", code, Common::ErrorCodeText(code), function);
    return line;
}

// Without a debugger each report reaches the debugger output twice (reporter and log).
void ExpectReportedTwice(const RzTest::DebugOutputCapture& debug, const std::wstring& line)
{
    EXPECT_EQ(std::vector<std::wstring>(2, line), debug.Texts());
}

void ExpectSystemErrorReport(const RzTest::DebugOutputCapture& debug)
{
    const std::wstring prefix = L"Error 2 in function Torvane::GetProductInfoT: System error ";
    const auto texts = debug.Texts();
    ASSERT_EQ(2u, texts.size());
    for (const auto& text : texts)
        EXPECT_EQ(prefix, text.substr(0, prefix.size())) << std::string(text.begin(), text.end());
}

class ProductInfoTest : public testing::Test {
protected:
    RzTest::TestTree tree;
    RzTest::DebugOutputCapture debug;

    void PlaceLibrary(const std::wstring& folder, const std::string& config)
    {
        tree.CopyIn(RzTest::PlainProductInfo(), folder + L"\\ProductInfo.dll");
        tree.Write(folder + L"\\ProductInfo.txt", config);
    }
};

TEST_F(ProductInfoTest, AnswersAndFailuresOfTheLibraryBesideIt)
{
    struct Case {
        const char* answer;
        std::wstring value;
        int error;
        std::wstring report;  // empty: none; "system": the last system error
    };
    const std::wstring kDefault = Torvane::kDefaultProductId;
    const std::vector<Case> cases = {
        {"Contoso.Audio", L"Contoso.Audio", 0, L""},
        {"text:hr:not a code", L"hr:not a code", 0, L""},
        {"hr:0x00000001", kDefault, 11, ReportWithoutMessage(11, "Torvane::GetProductInfo")},
        {"hr:0x80004001", kDefault, 20, L""},
        {"hr:0x8000000B", kDefault, 10, ReportWithoutMessage(10, "Torvane::GetProductInfoT")},
        {"hr:0x80070057", kDefault, 11, ReportWithoutMessage(11, "Torvane::GetProductInfoT")},
        {"hr:0x80004005", kDefault, 2, L"system"},
        {"hr:0x8007000E", kDefault, 2, L"system"},
        {"ui4:7", kDefault, 11, ReportWithoutMessage(11, "Torvane::GetProductInfo")},
        {"nulltext:", kDefault, 11, ReportWithoutMessage(11, "Torvane::GetProductInfo")},
    };
    PlaceLibrary(L"lib", "");
    Probe probe(tree, L"lib");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        tree.Write(L"lib\\ProductInfo.txt", std::string("ProductId=") + c.answer + "\n");
        debug.Clear();
        const ProductInfoResult result = probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId);
        EXPECT_EQ(c.value, Text(result.value));
        EXPECT_EQ(c.error, result.error);
        if (c.report.empty())
            EXPECT_TRUE(debug.Texts().empty());
        else if (c.report == L"system")
            ExpectSystemErrorReport(debug);
        else
            ExpectReportedTwice(debug, c.report);
    }
}

TEST_F(ProductInfoTest, WithoutTheLibraryOrItsExportEveryKeyTakesItsDefault)
{
    tree.MakeFolder(L"none\\a\\b");
    tree.CopyIn(RzTest::ProductInfoWithoutExport(), L"noexport\\ProductInfo.dll");
    for (const wchar_t* folder : {L"none\\a\\b", L"noexport"}) {
        SCOPED_TRACE(std::string(folder, folder + wcslen(folder)));
        Probe probe(tree, folder);
        debug.Clear();
        ProductInfoResult id = probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId);
        EXPECT_EQ(L"Torvane.Quellan", Text(id.value));
        EXPECT_EQ(Common::SystemError, id.error);
        ExpectSystemErrorReport(debug);

        ProductInfoResult channel = probe.Get(Torvane::kCrashReportChannelKey, Torvane::kDefaultCrashReportChannel);
        EXPECT_EQ(L"QuellanSvcScheduledIPC", Text(channel.value));
        EXPECT_EQ(Common::SystemError, channel.error);

        ProductInfoResult noDefault = probe.Get(kOtherKey, nullptr);
        EXPECT_EQ(nullptr, noDefault.value);
        EXPECT_EQ(Common::SystemError, noDefault.error);
    }
}

TEST_F(ProductInfoTest, LibraryTwoFoldersUpIsFoundPastAFolderOfItsNameAndLoadedOnce)
{
    PlaceLibrary(L"a", "ProductId=Up.Two\n");
    tree.MakeFolder(L"a\\b\\c\\ProductInfo.dll");
    const std::wstring library = tree.Path(L"a\\ProductInfo.dll");
    Probe probe(tree, L"a\\b\\c");

    ProductInfoResult first = probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId);
    ProductInfoResult second = probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId);
    EXPECT_EQ(L"Up.Two", Text(first.value));
    EXPECT_EQ(0, first.error);
    EXPECT_EQ(first.value, second.value);
    EXPECT_NE(nullptr, GetModuleHandleW(library.c_str()));

    // Unloading frees the one reference the two lookups took.
    probe.Unload();
    EXPECT_EQ(nullptr, GetModuleHandleW(library.c_str()));
}

TEST_F(ProductInfoTest, LibraryThatFailsToLoadIsTriedAgainOnTheNextLookup)
{
    tree.Write(L"lib\\ProductInfo.dll", "not a library");
    Probe probe(tree, L"lib");
    ProductInfoResult broken = probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId);
    EXPECT_EQ(L"Torvane.Quellan", Text(broken.value));
    EXPECT_EQ(Common::SystemError, broken.error);
    ExpectSystemErrorReport(debug);

    PlaceLibrary(L"lib", "ProductId=Repaired\n");
    ProductInfoResult repaired = probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId);
    EXPECT_EQ(L"Repaired", Text(repaired.value));
    EXPECT_EQ(0, repaired.error);
}

TEST_F(ProductInfoTest, EqualTextsShareOnePointerWhateverTheirSource)
{
    PlaceLibrary(L"lib", "ProductId=Same\nCrashReportChannel=Same\n*=hr:0x8000000B\n");
    Probe probe(tree, L"lib");
    ProductInfoResult id = probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId);
    ProductInfoResult channel = probe.Get(Torvane::kCrashReportChannelKey, Torvane::kDefaultCrashReportChannel);
    ProductInfoResult fallback = probe.Get(kOtherKey, L"Same");
    ASSERT_EQ(L"Same", Text(id.value));
    EXPECT_EQ(id.value, channel.value);
    EXPECT_EQ(id.value, fallback.value);
    EXPECT_EQ(Common::OutOfBounds, fallback.error);

    // A later answer leaves the texts already given as they were.
    tree.Write(L"lib\\ProductInfo.txt", "ProductId=Changed\n");
    ProductInfoResult changed = probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId);
    EXPECT_EQ(L"Changed", Text(changed.value));
    EXPECT_EQ(L"Same", Text(id.value));
}

TEST_F(ProductInfoTest, ConcurrentLookupsGiveTheSameInternedText)
{
    PlaceLibrary(L"lib", "ProductId=Many.Threads\n");
    Probe probe(tree, L"lib");
    constexpr int kThreads = 16;
    constexpr int kLookups = 25;
    std::atomic<int> waiting{kThreads};
    std::vector<std::vector<ProductInfoResult>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int i = 0; i < kLookups; ++i)
                results[t].push_back(probe.Get(Torvane::kProductIdKey, Torvane::kDefaultProductId));
        });
    for (auto& th : threads)
        th.join();

    const wchar_t* interned = results[0][0].value;
    ASSERT_EQ(L"Many.Threads", Text(interned));
    for (const auto& perThread : results)
        for (const ProductInfoResult& r : perThread) {
            EXPECT_EQ(interned, r.value);
            EXPECT_EQ(0, r.error);
        }
    EXPECT_TRUE(debug.Texts().empty());
}

} // namespace
