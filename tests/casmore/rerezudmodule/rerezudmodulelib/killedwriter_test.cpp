#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

// crashingwriter's code for a process ended at its point.
constexpr DWORD kEndedAtPoint = 77;

// A store on the real data folder, which the test has to itself, and writers in other
// processes that end at a chosen point of their write (crashingwriter).
class KilledWriterTest : public testing::Test {
protected:
    void SetUp() override { GetDataFolder(store.Folder()); }
    std::wstring Path(const wchar_t* file) const { return guard.Folder() + file; }

    // The names in the data folder.
    std::set<std::wstring> Names() const
    {
        std::set<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(guard.Folder()))
            names.insert(entry.path().filename().wstring());
        return names;
    }

    RzTest::DataFolderGuard guard;
    CTextFileStore store;
};

} // namespace

// A writer ended at any point of its write, a crash or a kill, leaves the list it found or
// the whole new one, never an empty or torn list; the next write finishes the job.
TEST_F(KilledWriterTest, WriterEndedAtAnyPointLeavesTheOldListOrTheWholeNewOne)
{
    const std::optional<std::string> starts[] = {std::nullopt, "X:null\r\n"};
    for (const auto& start : starts) {
        for (const wchar_t* point : {L"write", L"half", L"move"}) {
            SCOPED_TRACE(testing::PrintToString(start.value_or("(missing)")) + " " +
                         testing::PrintToString(std::wstring(point)));
            std::filesystem::remove_all(guard.Folder());
            std::filesystem::create_directory(guard.Folder());
            if (start)
                RzTest::WriteBytes(Path(L"render.txt"), *start);
            const Common::UniqueHandle writer =
                RzTest::StartBeside(L"crashingwriter.exe", L"\"" + guard.Folder() + L"\\\" render.txt " + point +
                                                               L" A:headphone B:null");
            ASSERT_TRUE(writer) << GetLastError();
            EXPECT_EQ(kEndedAtPoint, RzTest::WaitForExit(writer)) << "the writer did not end at its point";

            const std::string whole = start.value_or("") + "A:headphone\r\nB:null\r\n";
            const std::optional<std::string> left = RzTest::ReadBytes(Path(L"render.txt"));
            EXPECT_TRUE(left == start || left == whole) << testing::PrintToString(left);
            EXPECT_EQ(left == whole ? L"headphone" : L"", store.GetValue(L"render.txt", L"A"));
            // The same lines again, as the next seeding would write them: only a missing list
            // is seeded, so a list left empty or torn would stay so.
            store.AddLines({L"A:headphone", L"B:null"}, L"render.txt");
            EXPECT_EQ(whole, RzTest::ReadBytes(Path(L"render.txt")));
            EXPECT_EQ(std::set<std::wstring>{L"render.txt"}, Names());
        }
    }
}
