/*
 * Checks CTextFileStore on real files: a test puts exact bytes on disk, runs store operations,
 * then compares the bytes left behind, the answers and often the captured log. The fixture's
 * helpers read and write the files without going through the store, so the expectations do not
 * rest on the code under test. Tests about contention hold the list or its render.txt_copy.txt
 * open through a second handle. They pass the store a retry object whose sleep callback records
 * the pauses, moves a simulated clock or plays the other process in the middle of a wait.
 */
#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "common/uniqueresource.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/importoverride.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using RzTest::Exists;
using RzTest::ReadBytes;
using RzTest::WriteBytes;

namespace {

// A store on the real data folder, which the test has to itself.
class StoreTest : public testing::Test {
protected:
    // GetDataFolder fills the store's folder in place. The assertion ends the test if that is not
    // the guarded folder, because Path would then name other files than the ones the store works
    // on.
    void SetUp() override
    {
        GetDataFolder(store.Folder());
        ASSERT_EQ(guard.Folder(), store.Folder());
    }
    // Plain concatenation, so the folder string has to end with a separator.
    std::wstring Path(const wchar_t* file) const { return guard.Folder() + file; }
    void Put(const std::string& bytes) { WriteBytes(Path(L"render.txt"), bytes); }
    std::optional<std::string> Render() const { return ReadBytes(Path(L"render.txt")); }
    // Starts the file with the given bytes, or without a file for nullopt.
    void Start(const std::optional<std::string>& bytes)
    {
        // Removing a file that is not there is no error, so Start works whatever the previous case
        // left. An empty string still creates an empty file, which the tables treat as different
        // from no file.
        std::filesystem::remove(Path(L"render.txt"));
        if (bytes)
            Put(*bytes);
    }

    // Another writer's copy of render.txt, held open and written as that writer's.
    Common::UniqueFileHandle OtherWritersCopy(const std::string& bytes) const
    {
        // CREATE_NEW fails if a copy is already there, which gives an empty handle that callers
        // assert on. Because this handle shares everything, a sharing violation met by the store
        // comes from the store's own open refusing to share with a writer.
        Common::UniqueFileHandle copy(CreateFileW(Path(L"render.txt_copy.txt").c_str(), GENERIC_READ | GENERIC_WRITE,
                                                  kShareAll, nullptr, CREATE_NEW, 0, nullptr));
        DWORD written = 0;
        // A failed write also ends in an empty handle, so a test does not go on with a half-made
        // copy.
        if (copy && !WriteFile(copy.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            copy.Reset();
        return copy;
    }
    // A reader's handle, which keeps the platform from replacing the file.
    static Common::UniqueFileHandle HoldOpen(const std::wstring& path)
    {
        return Common::UniqueFileHandle(
            CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    static constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Declared before the store, so it is set up first and destroyed last.
    RzTest::DataFolderGuard guard;
    CTextFileStore store;
};

// Stands for "no file" in the tables, both as a starting state and as the expected result of
// Render.
constexpr std::nullopt_t kMissing = std::nullopt;

} // namespace

TEST_F(StoreTest, AddLineCreatesTheFolderAndWritesTheLineWithCrLf)
{
    // The first AddLine has to make the folder as well as the file; the second finds the folder
    // there and starts another list in it.
    std::filesystem::remove_all(guard.Folder());
    store.AddLine(L"ABC:speaker", L"render.txt");
    EXPECT_EQ("ABC:speaker\r\n", Render());
    store.AddLine(L"VID_0D8C&PID_0014:microphone", L"capture.txt");
    EXPECT_EQ("VID_0D8C&PID_0014:microphone\r\n", ReadBytes(Path(L"capture.txt")));
}

TEST_F(StoreTest, AddLineAppendsOnlyKeysNotYetStored)
{
    // A stored key wins over a new value: with ABC:speaker present, ABC:headphone changes nothing.
    // An unended last line gains CR LF, one that ends in a bare CR gains just the LF, and one that
    // ends in LF is left alone, so existing bytes are added to but not rewritten.
    const struct {
        std::optional<std::string> before;
        const wchar_t* line;
        std::optional<std::string> after;
    } cases[] = {
        {"ABC:speaker\r\n", L"ABC:headphone", "ABC:speaker\r\n"},
        {"ABC:speaker x\r\n", L"ABC:speaker x", "ABC:speaker x\r\n"},
        // A key inside another line's key is another endpoint.
        {"ABC:speaker\r\n", L"AB:null", "ABC:speaker\r\nAB:null\r\n"},
        {"VID_0D8C&PID_0014&MI_00:speaker\r\n", L"VID_0D8C&PID_0014:headphone",
         "VID_0D8C&PID_0014&MI_00:speaker\r\nVID_0D8C&PID_0014:headphone\r\n"},
        {"XAB:speaker\r\n", L"AB:null", "XAB:speaker\r\nAB:null\r\n"},
        // The key runs to the first colon, as lookups read it: "A" and "GOOD" here.
        {"A:speaker\r\n", L"A:B:speaker", "A:speaker\r\n"},
        {"A:B:speaker\r\n", L"A:null", "A:B:speaker\r\n"},
        {"GOOD:spe:aker\r\n", L"GOOD:x", "GOOD:spe:aker\r\n"},
        {kMissing, L"ABC:speaker x", "ABC:speaker x\r\n"},
        {"", L"ABC:null", "ABC:null\r\n"},
        // An unended last line is ended before the new one is appended.
        {"XYZ:speaker", L"ABC:null", "XYZ:speaker\r\nABC:null\r\n"},
        {"XYZ:speaker\r", L"ABC:null", "XYZ:speaker\r\nABC:null\r\n"},
        {"XYZ:speaker\n", L"ABC:null", "XYZ:speaker\nABC:null\r\n"},
        // Lines of no valid form write nothing.
        {kMissing, L"ABC:", kMissing},
        {kMissing, L":speaker", kMissing},
        {kMissing, L"ABC", kMissing},
        {"XYZ:speaker", L"ABC:-", "XYZ:speaker"},
        // Bytes 128 to 255 are characters of those values.
        {"\xE9:speaker\r\n", L"\u00E9:null", "\xE9:speaker\r\n"},
        {kMissing, L"CAF\u00C9:speaker", "CAF\xC9:speaker\r\n"},
    };
    for (const auto& c : cases) {
        Start(c.before);
        store.AddLine(c.line, L"render.txt");
        // The line is printed with a failure because the loop runs many rows through one
        // expectation.
        EXPECT_EQ(c.after, Render()) << testing::PrintToString(std::wstring(c.line));
    }
}

TEST_F(StoreTest, AddLinesWritesAndReportsWhatAddLineForEachLineDoes)
{
    // Keys repeat inside the batch (ABC, A and NEW), so AddLines has to notice lines it has added
    // itself in the same call, not just those in the file. Malformed lines and one with a
    // character above 255 are mixed in to compare how they are skipped or reported.
    const std::vector<std::wstring> batch = {
        L"ABC:speaker", L"ABC:headphone", L"AB:null",   L"XAB:speaker", L"A:B:speaker", L"A:B:null",
        L"ABC:",        L":speaker",      L"ABC",       L"ABC:-",       L"\u00E9:null", L"CAF\u00C9:speaker x",
        L"AB\u0100C:x", L"XYZ:speaker",   L"NEW:speaker", L"NEW:null",
    };
    // The starts cover no file, an empty file, the three kinds of unfinished last line, and lists
    // that already hold some of the batch's keys.
    const std::optional<std::string> starts[] = {
        kMissing, "", "XYZ:speaker", "XYZ:speaker\r", "XYZ:speaker\n", "ABC:speaker x\r\n\xE9:speaker\r\n",
        "A:speaker\r\nXAB:null\r\n",
    };
    RzTest::LogCapture log;
    for (const auto& start : starts) {
        SCOPED_TRACE(testing::PrintToString(start.value_or("(missing)")));
        Start(start);
        log.Clear();
        for (const std::wstring& line : batch)
            store.AddLine(line, L"render.txt");
        // Adding the lines one at a time is the reference; the same start is then restored for the
        // batch.
        const std::optional<std::string> oneByOne = Render();
        const std::vector<std::wstring> reports = log.Texts();

        Start(start);
        log.Clear();
        store.AddLines(batch, L"render.txt");
        EXPECT_EQ(oneByOne, Render());
        // The reports must match in text, number and order, including the one for the refused
        // line.
        EXPECT_EQ(reports, log.Texts());
    }
    EXPECT_EQ(std::optional<std::string>("A:speaker\r\nXAB:null\r\nABC:speaker\r\nAB:null\r\n\xE9:null\r\n"
                                         "CAF\xC9:speaker x\r\nXYZ:speaker\r\nNEW:speaker\r\n"),
              Render());

    // An empty batch touches nothing, not even the folder.
    std::filesystem::remove_all(guard.Folder());
    store.AddLines({}, L"render.txt");
    EXPECT_FALSE(Exists(guard.Folder()));
}

TEST_F(StoreTest, LinesTheFormatCannotKeepAreRefusedWithAnError)
{
    RzTest::LogCapture log;
    // The three lines fail in different places: a character above 255 in the key, one in the
    // value, and a line end that would have smuggled in XYZ:null as a second entry.
    for (const wchar_t* line : {L"AB\u0100C:speaker", L"ABC:speaker\u20AC", L"ABC:speaker\r\nXYZ:null"}) {
        log.Clear();
        store.AddLine(line, L"render.txt");
        EXPECT_FALSE(store.UpdateLine(line, L"render.txt"));
        // No file existed before, so its absence shows that the refusal comes before anything is
        // created.
        EXPECT_FALSE(Exists(Path(L"render.txt")));
        const auto texts = log.Texts();
        // One report comes from each of the two calls. The first is compared whole, the second by
        // its beginning, which names UpdateLine instead.
        ASSERT_EQ(2u, texts.size());
        EXPECT_EQ(L"Error 11 in function CTextFileStore::AddLine: The line holds a character above 255 or a line "
                  L"end, which the list files cannot keep: " +
                      std::wstring(line),
                  texts[0]);
        EXPECT_EQ(0u, texts[1].find(L"Error 11 in function CTextFileStore::UpdateLine: The line holds"));
    }
}

TEST_F(StoreTest, LookupsMatchTheTextBeforeTheFirstColon)
{
    // Holds a repeated key, a line ended by LF alone, a line without a colon, a value containing a
    // colon and an unended last line, so that each reading rule has a line to meet.
    Put("ABC:speaker\r\nABC:headphone\r\nABCD:x\r\nLF:null\nnocolon\r\nHIDDEN:speaker\r\nA:B:speaker\r\n"
        "\xE9:microphone\r\nLAST:headphone");
    // Keys compare whole and with case: AB does not find ABC, and neither does abc. In A:B:speaker
    // the key is A and the value is B:speaker, so looking up A:B finds nothing.
    const struct {
        const wchar_t* key;
        bool listed;
        const wchar_t* value;
    } cases[] = {
        {L"ABC", true, L"speaker"},  // the first of two
        {L"ABCD", true, L"x"},
        {L"AB", false, L""},
        {L"abc", false, L""},
        {L"LF", true, L"null"},
        // A line without a colon has no key; the next one is read on its own.
        {L"nocolon", false, L""},
        {L"HIDDEN", true, L"speaker"},
        {L"A", true, L"B:speaker"},
        {L"A:B", false, L""},
        {L"\u00E9", true, L"microphone"},
        {L"LAST", true, L"headphone"},
        {L"", false, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.listed, store.Contains(c.key, L"render.txt")) << testing::PrintToString(std::wstring(c.key));
        EXPECT_EQ(c.value, store.GetValue(L"render.txt", c.key)) << testing::PrintToString(std::wstring(c.key));
    }
    // A list that does not exist answers like one without the key.
    EXPECT_FALSE(store.Contains(L"ABC", L"capture.txt"));
    EXPECT_EQ(L"", store.GetValue(L"capture.txt", L"ABC"));
}

TEST_F(StoreTest, LookupsCreateAMissingFolder)
{
    std::filesystem::remove_all(guard.Folder());
    EXPECT_FALSE(store.Contains(L"ABC", L"render.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(guard.Folder()));
    // Removed again because Contains has just made the folder, and GetValue has to be seen making
    // it by itself.
    std::filesystem::remove_all(guard.Folder());
    EXPECT_EQ(L"", store.GetValue(L"render.txt", L"ABC"));
    EXPECT_TRUE(std::filesystem::is_directory(guard.Folder()));
}

TEST_F(StoreTest, UpdateLineReplacesTheLinesOfTheExactKeyOrAppends)
{
    // Replacement happens in place and on every line of the key: in ABC:a, X:b, ABC:c both ABC
    // lines become ABC:null and the order stays. The line is appended only when the key is
    // missing. A bare CR does not end a line, so B\rC:y stays one line.
    const struct {
        std::optional<std::string> before;
        const wchar_t* line;
        bool answer;
        std::optional<std::string> after;
    } cases[] = {
        {"XYZ:speaker\r\nABC:speaker\r\n", L"ABC:null", true, "XYZ:speaker\r\nABC:null\r\n"},
        {"XYZ:speaker\r\n", L"ABC:null", true, "XYZ:speaker\r\nABC:null\r\n"},
        {"", L"ABC:null", true, "ABC:null\r\n"},
        {kMissing, L"ABC:null", true, "ABC:null\r\n"},
        {"ABC:a\r\nX:b\r\nABC:c\r\n", L"ABC:null", true, "ABC:null\r\nX:b\r\nABC:null\r\n"},
        // Other endpoints whose ids contain the key keep their lines.
        {"ABC:speaker\r\nXAB:speaker\r\n", L"AB:null", true, "ABC:speaker\r\nXAB:speaker\r\nAB:null\r\n"},
        {"VID_1&PID_2:speaker\r\n", L"VID_1&PID_2&MI_00:null", true,
         "VID_1&PID_2:speaker\r\nVID_1&PID_2&MI_00:null\r\n"},
        // Every other line is kept as it was, each ended with CR LF.
        {"A:x\nodd\xFF\r\n\r\nB\rC:y\r\nLAST:x", L"ABC:null", true,
         "A:x\r\nodd\xFF\r\n\r\nB\rC:y\r\nLAST:x\r\nABC:null\r\n"},
        {"ABC:speaker\r\n", L"ABC", false, "ABC:speaker\r\n"},
        {kMissing, L":null", false, kMissing},
    };
    for (const auto& c : cases) {
        Start(c.before);
        RzTest::LogCapture log;
        EXPECT_EQ(c.answer, store.UpdateLine(c.line, L"render.txt")) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(c.after, Render()) << testing::PrintToString(std::wstring(c.line));
        // The update is written through this copy, which must be gone whether the line was stored
        // or refused.
        EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
        // Stored lines and the refusal without a file must log nothing. For the refused line on an
        // existing list, the answer and the bytes are compared.
        if (c.answer || c.after == kMissing) {
            EXPECT_TRUE(log.Texts().empty());
        }
    }
}

// One key rule for every operation: after UpdateLine the key has one line, GetValue
// answers the value just written and AddLine adds no second line.
TEST_F(StoreTest, WritesAndLookupsTakeTheSameKey)
{
    // For A:B:speaker the key is A, so the update turns that line into A:null and X:y stays. A
    // line "ABC:" with no value still belongs to ABC: it is replaced, not followed by a second
    // line.
    const struct {
        std::optional<std::string> before;
        const wchar_t* key;
        std::string after;
    } cases[] = {
        {"GOOD:spe:aker\r\n", L"GOOD", "GOOD:null\r\n"},
        {"A:B:speaker\r\nX:y\r\n", L"A", "A:null\r\nX:y\r\n"},
        {"ABC:", L"ABC", "ABC:null\r\n"},
        {"nocolon", L"HIDDEN", "nocolon\r\nHIDDEN:null\r\n"},
        {"nocolon\r\nHIDDEN:speaker\r\n", L"HIDDEN", "nocolon\r\nHIDDEN:null\r\n"},
    };
    for (const auto& c : cases) {
        Start(c.before);
        const std::wstring key = c.key;
        EXPECT_TRUE(store.UpdateLine(key + L":null", L"render.txt")) << testing::PrintToString(key);
        // Must do nothing, since UpdateLine has just stored the key. If the two calls read keys
        // differently, a second line would show up in the comparison below.
        store.AddLine(key + L":speaker", L"render.txt");
        EXPECT_EQ(c.after, Render()) << testing::PrintToString(key);
        EXPECT_TRUE(store.Contains(key, L"render.txt")) << testing::PrintToString(key);
        EXPECT_EQ(L"null", store.GetValue(L"render.txt", key)) << testing::PrintToString(key);
        EXPECT_FALSE(CTextFileStore::IsKeyAbsent(key, Path(L"render.txt"))) << testing::PrintToString(key);
    }
}

// A copy beside its list is stale, however whole it looks.
TEST_F(StoreTest, UpdateLineReplacesACopyLeftBehind)
{
    Put("XYZ:speaker\r\n");
    // The junk is longer than the new list and ends with a line end. Bytes left over from a copy
    // that was not emptied would show up in the result, and the copy cannot be told apart by a
    // missing line end.
    WriteBytes(Path(L"render.txt_copy.txt"), std::string(5000, 'j') + "\r\n");
    EXPECT_TRUE(store.UpdateLine(L"ABC:null", L"render.txt"));
    EXPECT_EQ("XYZ:speaker\r\nABC:null\r\n", Render());
    EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
}

// An older version's update removes the list, then renames its copy onto the list's name:
// cut short in between, it leaves the list in the copy. Whatever comes next takes the
// copy back as the list first.
TEST_F(StoreTest, ListLeftInItsCopyBecomesTheListAgain)
{
    // Ends with CR LF, which marks it as whole; the next test shows a copy cut off in mid-line
    // being thrown away.
    const std::string left = "A:speaker\r\nB:null\r\nX:headphone\r\n";
    // Lookups are included because they too have to put the list back before reading. Adding the
    // listed key X changes no line, yet the copy must still have become the list.
    const struct {
        const char* what;
        std::function<void(CTextFileStore&)> operation;
        std::string after;
    } cases[] = {
        {"UpdateLine", [](CTextFileStore& s) { EXPECT_TRUE(s.UpdateLine(L"X:null", L"render.txt")); },
         "A:speaker\r\nB:null\r\nX:null\r\n"},
        {"AddLine", [](CTextFileStore& s) { s.AddLine(L"C:speaker", L"render.txt"); }, left + "C:speaker\r\n"},
        {"AddLine of a listed key", [](CTextFileStore& s) { s.AddLine(L"X:null", L"render.txt"); }, left},
        {"Contains", [](CTextFileStore& s) { EXPECT_TRUE(s.Contains(L"X", L"render.txt")); }, left},
        {"GetValue", [](CTextFileStore& s) { EXPECT_EQ(L"headphone", s.GetValue(L"render.txt", L"X")); }, left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list itself has to be missing: beside an existing list, the copy would count as
        // stale.
        Start(kMissing);
        WriteBytes(Path(L"render.txt_copy.txt"), left);
        RzTest::LogCapture log;
        c.operation(store);
        EXPECT_EQ(c.after, Render());
        EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
        // Taking the copy back is normal work and is not reported.
        EXPECT_TRUE(log.Texts().empty());
    }
}

// What cannot be a whole list is not taken for one: an empty copy (a new list's, whose
// content has a file of its own), a copy cut short, and a new list in the making.
TEST_F(StoreTest, LeftFilesThatHoldNoWholeListAreRemoved)
{
    const struct {
        const wchar_t* name;
        std::string bytes;
    } cases[] = {
        {L"render.txt_copy.txt", ""},
        {L"render.txt_copy.txt", "A:speaker\r\nB:nu"},
        {L"render.txt_new.txt", "A:speaker\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + " " + c.bytes);
        Start(kMissing);
        WriteBytes(Path(c.name), c.bytes);
        // Two of the three files hold the line A:speaker, so finding A here would mean that a
        // leftover had been taken for the list.
        EXPECT_FALSE(store.Contains(L"A", L"render.txt"));
        EXPECT_TRUE(store.UpdateLine(L"X:null", L"render.txt"));
        // X:null alone shows that no line of the leftover was carried into the new list.
        EXPECT_EQ("X:null\r\n", Render());
        EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
        EXPECT_FALSE(Exists(Path(L"render.txt_new.txt")));
    }
}

namespace {

// The path of the list to create, kept in a global because the replacement function has no
// parameter for it. A non-empty path arms the function, and it is cleared once used.
std::wstring g_appearingList;

// Moves a file as the platform does, once another program has made the list that a move
// without replacing is about to take the name of.
NTSTATUS NTAPI ListMadeBeforeTheMove(HANDLE file, PIO_STATUS_BLOCK io, PVOID information, ULONG length,
                                     FILE_INFORMATION_CLASS kind)
{
    // Looked up in ntdll.dll at run time, since a call by name could go through the overridden
    // import and come straight back here.
    static const auto real = reinterpret_cast<decltype(&NtSetInformationFile)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
    // The buffer is read as rename information only after the kind has matched; other requests
    // pass through untouched.
    if (kind == static_cast<FILE_INFORMATION_CLASS>(10) && !g_appearingList.empty() &&
        !static_cast<FILE_RENAME_INFORMATION*>(information)->ReplaceIfExists) {
        // The list is written before the real call, so that the move without replacing finds its
        // target name taken. Clearing the path lets later moves, including the one that finishes
        // the update, run normally.
        WriteBytes(g_appearingList, "NEW:speaker\r\n");
        g_appearingList.clear();
    }
    return real(file, io, information, length, kind);
}

} // namespace

TEST_F(StoreTest, ListLeftInItsCopyNeverReplacesAListMadeMeanwhile)
{
    Start(kMissing);
    WriteBytes(Path(L"render.txt_copy.txt"), "A:speaker\r\n");
    // Set before the override is installed, so the first move without replacing already triggers
    // it.
    g_appearingList = Path(L"render.txt");
    const RzTest::ImportOverride move("ntdll.dll", "NtSetInformationFile",
                                      reinterpret_cast<void*>(&ListMadeBeforeTheMove));
    // Without the override the list would never appear in between, and the test would prove
    // nothing.
    ASSERT_TRUE(move.Applied());
    EXPECT_TRUE(store.UpdateLine(L"X:null", L"render.txt"));
    EXPECT_TRUE(g_appearingList.empty()) << "no move without replacing";
    // The update was made on the list that appeared: its NEW:speaker is kept and X:null is added,
    // while A:speaker from the old copy is not brought in.
    EXPECT_EQ("NEW:speaker\r\nX:null\r\n", Render());
    EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
}

// Another process's update under way: its copy must not be truncated, written, moved or
// removed, however it was opened. It is waited for and, held on, the update fails.
TEST_F(StoreTest, CopyHeldByAnotherWriterIsLeftToIt)
{
    Put("XYZ:speaker\r\n");
    // Stays open to the end of the test, so each attempt of the store to open the copy is refused.
    const Common::UniqueFileHandle other = OtherWritersCopy("OTHER:null\r\n");
    ASSERT_TRUE(other);
    std::vector<uint32_t> pauses;
    CTextFileStore waiting(guard.Folder(), RzTest::ShortRetry([&](uint32_t ms) { pauses.push_back(ms); }));
    RzTest::LogCapture log;
    EXPECT_FALSE(waiting.UpdateLine(L"ABC:null", L"render.txt"));
    // Waiting for a held copy pauses 1 ms at a time, unlike the 10 ms between attempts at a
    // refused move. With the short retry it gives up after two pauses.
    EXPECT_EQ((std::vector<uint32_t>{1, 1}), pauses);
    EXPECT_EQ("XYZ:speaker\r\n", Render());
    EXPECT_EQ("OTHER:null\r\n", ReadBytes(Path(L"render.txt_copy.txt")));
    ASSERT_EQ(1u, log.Texts().size());
    // The single report names the failing call and the sharing violation, not each attempt.
    EXPECT_NE(std::wstring::npos, log.Texts()[0].find(L"CreateFileW raised error 32")) << log.Texts()[0];
}

// The other writer moves its copy over the list while this one waits: this update is made
// on the other's list, and neither is lost.
TEST_F(StoreTest, CopyReleasedDuringTheWaitIsTaken)
{
    Put("XYZ:speaker\r\n");
    Common::UniqueFileHandle other = OtherWritersCopy("XYZ:speaker\r\nOTHER:null\r\n");
    ASSERT_TRUE(other);
    // The callback plays the other process during the store's first pause. Later pauses find the
    // handle empty and do nothing.
    CTextFileStore waiting(guard.Folder(), RzTest::ShortRetry([&](uint32_t) {
        if (!other)
            return;
        // Moved while the handle is still open, which its delete sharing allows. Releasing first
        // would leave an instant in which the store could seize the finished copy before it became
        // the list.
        EXPECT_TRUE(MoveFileExW(Path(L"render.txt_copy.txt").c_str(), Path(L"render.txt").c_str(),
                                MOVEFILE_REPLACE_EXISTING));
        other.Reset();
    }));
    RzTest::LogCapture log;
    EXPECT_TRUE(waiting.UpdateLine(L"ABC:null", L"render.txt"));
    EXPECT_FALSE(other) << "the copy was not waited for";
    // OTHER:null survives only if the list is read after the copy has been obtained. Contents read
    // before the wait would have been written back without it.
    EXPECT_EQ("XYZ:speaker\r\nOTHER:null\r\nABC:null\r\n", Render());
    EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(StoreTest, FailedMoveKeepsTheOldFileAndLeavesNoCopy)
{
    Put("XYZ:speaker\r\n");
    // An open handle keeps the platform from replacing the file.
    const Common::UniqueFileHandle held = HoldOpen(Path(L"render.txt"));
    ASSERT_TRUE(held);
    std::vector<uint32_t> pauses;
    CTextFileStore waiting(guard.Folder(), RzTest::ShortRetry([&](uint32_t ms) { pauses.push_back(ms); }));
    RzTest::LogCapture log;
    // When the replacement succeeds despite the open handle, there is no failure to examine, so
    // the rest is skipped.
    if (waiting.UpdateLine(L"ABC:null", L"render.txt"))
        GTEST_SKIP() << "this platform replaces a file that another handle holds open";
    // Two pauses of 10 ms belong to the move; a pause of 1 ms here would mean that the store had
    // waited for the copy instead.
    EXPECT_EQ((std::vector<uint32_t>{10, 10}), pauses);
    EXPECT_EQ("XYZ:speaker\r\n", Render());
    // The finished copy is deleted after the move has failed for good, otherwise it would stay
    // beside the list.
    EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
    ASSERT_EQ(1u, log.Texts().size());
    // Compared as a beginning, so the system's own wording after the error number does not matter.
    EXPECT_EQ(0u, log.Texts()[0].find(L"Error 2 in function CTextFileStore::UpdateLine: "
                                      L"NtSetInformationFile(FileRenameInformation) raised error 5"));
}

TEST_F(StoreTest, MoveRefusedForAMomentIsRetried)
{
    Put("XYZ:speaker\r\n");
    Common::UniqueFileHandle held = HoldOpen(Path(L"render.txt"));
    ASSERT_TRUE(held);
    // The reader lets go during the first pause, so the next attempt at the move can succeed.
    CTextFileStore waiting(guard.Folder(), RzTest::ShortRetry([&](uint32_t) { held.Reset(); }));
    RzTest::LogCapture log;
    EXPECT_TRUE(waiting.UpdateLine(L"ABC:null", L"render.txt"));
    // Where the move succeeded at once, the callback never ran and the handle is still open here;
    // otherwise this does nothing.
    held.Reset();
    EXPECT_EQ("XYZ:speaker\r\nABC:null\r\n", Render());
    EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
    EXPECT_TRUE(log.Texts().empty());
}

// On Windows a pause of 1 or 10 ms sleeps a whole timer tick of 15.6 ms: each wait still
// ends at its deadline, about 1 s for another writer's copy and 0.5 s for a refused move.
TEST_F(StoreTest, WaitsEndOnTimeWhenEachPauseSleepsATimerTick)
{
    Put("XYZ:speaker\r\n");
    const struct {
        const char* what;
        bool copyHeld;  // otherwise a reader holds the list
        uint64_t waitMs;
    } cases[] = {{"copy held by another writer", true, 1000}, {"move refused", false, 500}};
    // The first case's handle closes at the end of its pass. The copy it made is then merely
    // stale, and the second case waits for the move alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Common::UniqueFileHandle held =
            c.copyHeld ? OtherWritersCopy("OTHER:null\r\n") : HoldOpen(Path(L"render.txt"));
        ASSERT_TRUE(held);
        // Time passes only inside the sleep callback, so the test measures full waits without
        // spending them.
        uint64_t now = 0;
        // Sleep and clock are replaced, while the limits stay at their defaults, because those are
        // what is being measured.
        ListRetry tick;  // the store's own waits
        tick.sleep = [&](uint32_t) { now += 16; };
        tick.clock = [&] { return now; };
        CTextFileStore waiting(guard.Folder(), tick);
        RzTest::LogCapture log;
        if (waiting.UpdateLine(L"ABC:null", L"render.txt"))
            GTEST_SKIP() << "this platform replaces a file that another handle holds open";
        // With steps of 16 ms the wait ends at the first step on or past the limit: 63 sleeps make
        // 1008 for 1000, and 32 make 512 for 500. Counting 1000 pauses of 1 ms instead would run
        // to 16000.
        EXPECT_GE(now, c.waitMs);
        EXPECT_LT(now, c.waitMs + 16);
        EXPECT_EQ("XYZ:speaker\r\n", Render());
    }
}

TEST_F(StoreTest, CopyNameTakenByAFolderFailsWithoutTouchingTheFile)
{
    Put("XYZ:speaker\r\n");
    // A folder of this name cannot be opened as the copy, so the update has to fail before the
    // list is touched.
    std::filesystem::create_directory(Path(L"render.txt_copy.txt"));
    CTextFileStore waiting(guard.Folder(), RzTest::ShortRetry());
    RzTest::LogCapture log;
    EXPECT_FALSE(waiting.UpdateLine(L"ABC:null", L"render.txt"));
    EXPECT_EQ("XYZ:speaker\r\n", Render());
    EXPECT_EQ(1u, log.Texts().size());
}

TEST_F(StoreTest, UnreadableFileReadsAsEmptyAndIsNotWritten)
{
    Put("ABC:speaker\r\n");
    // Opened with no sharing, so other attempts to open the list fail until the handle is closed.
    HANDLE exclusive = CreateFileW(Path(L"render.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, exclusive);
    RzTest::LogCapture log;
    EXPECT_FALSE(store.Contains(L"ABC", L"render.txt"));
    EXPECT_EQ(L"", store.GetValue(L"render.txt", L"ABC"));
    // True although the file does hold ABC: a key that cannot be read counts as absent, so this
    // answer alone does not prove that the list lacks it.
    EXPECT_TRUE(CTextFileStore::IsKeyAbsent(L"ABC", Path(L"render.txt")));
    // Both writes must give up. Treating the unreadable list as an empty one and writing it back
    // would lose ABC:speaker.
    store.AddLine(L"XYZ:null", L"render.txt");
    EXPECT_FALSE(store.UpdateLine(L"XYZ:null", L"render.txt"));
    // Closed before the comparison, as Render could not open the file either.
    CloseHandle(exclusive);
    EXPECT_EQ("ABC:speaker\r\n", Render());
    EXPECT_FALSE(Exists(Path(L"render.txt_copy.txt")));
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(StoreTest, IsKeyAbsentComparesWholeKeys)
{
    Put("ABC:speaker\r\nnoform\r\nA:B:x\r\n");
    // AB and BC are parts of ABC and do not match it. A:B:x has the key A, so A:B is absent, and
    // noform has no colon and therefore no key.
    const struct {
        const wchar_t* key;
        bool absent;
    } cases[] = {{L"ABC", false}, {L"AB", true}, {L"BC", true}, {L"A:B", true}, {L"A", false}, {L"noform", true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.absent, CTextFileStore::IsKeyAbsent(c.key, Path(L"render.txt"))) << testing::PrintToString(
                                                                                           std::wstring(c.key));
    // A missing file counts as one without the key.
    EXPECT_TRUE(CTextFileStore::IsKeyAbsent(L"ABC", Path(L"missing.txt")));
}

TEST_F(StoreTest, FileExistsAsksTheFolderOnly)
{
    // An empty file counts as existing, and so does a folder, since only the name is asked about.
    Put("");
    std::filesystem::create_directory(Path(L"sub"));
    EXPECT_TRUE(store.FileExists(L"render.txt"));
    EXPECT_TRUE(store.FileExists(L"sub"));
    EXPECT_FALSE(store.FileExists(L"capture.txt"));
    // A store with no folder set finds nothing, even when it is handed a full path to a file that
    // exists.
    CTextFileStore noFolder;
    EXPECT_FALSE(noFolder.FileExists(L"render.txt"));
    EXPECT_FALSE(noFolder.FileExists(guard.Folder() + L"render.txt"));
    EXPECT_FALSE(store.IsReadOnly(L"render.txt"));
}

TEST_F(StoreTest, InterfaceDefaultsAnswerNothing)
{
    // Overrides just four methods; that it can be created at all shows that UpdateLine and
    // GetValue have defaults in the interface.
    struct MinimalStore : ITextFileStore {
        void AddLine(const std::wstring&, const std::wstring&) override {}
        bool Contains(const std::wstring&, const std::wstring&) override { return true; }
        bool IsReadOnly(const std::wstring&) override { return true; }
        bool FileExists(const std::wstring&) override { return true; }
    } minimal;
    // Hides the fixture's store of the same name, so the calls below reach the defaults. They
    // answer false and an empty string even though this Contains says true.
    ITextFileStore& store = minimal;
    EXPECT_FALSE(store.UpdateLine(L"ABC:null", L"render.txt"));
    EXPECT_EQ(L"", store.GetValue(L"render.txt", L"ABC"));
}
