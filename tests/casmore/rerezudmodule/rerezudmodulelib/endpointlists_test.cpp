#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointlists.h"

#include "tests/casmore/rerezudmodule/rerezudmodulelib/apoendpoints.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

using FakeAudio::Op;
using RzTest::ReadBytes;
using RzTest::ShortId;
using RzTest::WriteBytes;

namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The list file's expected bytes: each line followed by CR LF.
std::string Lines(std::initializer_list<std::wstring> lines)
{
    std::string bytes;
    for (const std::wstring& line : lines)
        bytes += Narrow(line) + "\r\n";
    return bytes;
}

std::wstring Id(int n)
{
    return L"{0.0.0.00000000}.{00000000-0000-0000-0000-00000000000" + std::to_wstring(n) + L"}";
}

// The real data folder, which the test has to itself, with endpoints in the fake stack.
class EndpointLists : public RzTest::ApoEndpoints {
protected:
    std::wstring Path(const wchar_t* file) const { return folder.Folder() + file; }
    std::optional<std::string> Render() const { return ReadBytes(Path(L"render.txt")); }
    std::optional<std::string> Capture() const { return ReadBytes(Path(L"capture.txt")); }

    RzTest::DataFolderGuard folder;
};

TEST_F(EndpointLists, BothFilesPresentEnumerateNothing)
{
    Add(Id(1), eRender, L"0001", 1);
    InstallApos(Id(1), eRender);
    std::filesystem::create_directory(folder.Folder());
    WriteBytes(Path(L"render.txt"), "");
    WriteBytes(Path(L"capture.txt"), "X:null\r\n");

    Rerezud::CEndpointLists lists(true);
    EXPECT_EQ(0, audio.Calls(Op::EnumAudioEndpoints));
    EXPECT_EQ("", Render());
    EXPECT_EQ("X:null\r\n", Capture());
}

TEST_F(EndpointLists, MissingListFillsBothFlowsFromEndpointsCarryingTheApo)
{
    Add(Id(1), eRender, L"0001", 1);                             // speaker
    Add(Id(2), eRender, L"0002", 3, DEVICE_STATE_UNPLUGGED);     // headphone
    Add(Id(3), eRender, L"0003", 5);                             // headset: no line
    Add(Id(4), eRender, L"0004", 1, DEVICE_STATE_DISABLED);      // no APO: no line
    Add(Id(5), eRender, L"0001", 3);                             // same short id as the first
    Add(Id(6), eRender, L"0006", 1, DEVICE_STATE_NOTPRESENT);    // already listed
    Add(Id(7), eCapture, L"0007", 5);                            // microphone, whatever its class
    Add(Id(8), eCapture, L"0008", 4);                            // no APO
    for (int n : {1, 2, 3, 5, 6})
        InstallApos(Id(n), eRender);
    InstallApos(Id(7), eCapture);
    std::filesystem::create_directory(folder.Folder());
    WriteBytes(Path(L"render.txt"), Narrow(L"OLD:null\r\n" + ShortId(L"0006") + L":null\r\n"));

    Rerezud::CEndpointLists lists(true);
    EXPECT_EQ(Lines({L"OLD:null", ShortId(L"0006") + L":null", ShortId(L"0001") + L":speaker",
                     ShortId(L"0002") + L":headphone"}),
              Render());
    EXPECT_EQ(Lines({ShortId(L"0007") + L":microphone"}), Capture());
    EXPECT_TRUE(audio.ChangeTexts().empty());  // the lists only read the endpoints
}

TEST_F(EndpointLists, MissingRenderListAloneAlsoFillsBoth)
{
    Add(Id(1), eRender, L"0001", 1);
    Add(Id(2), eCapture, L"0002", 4);
    InstallApos(Id(1), eRender);
    InstallApos(Id(2), eCapture);
    std::filesystem::create_directory(folder.Folder());
    WriteBytes(Path(L"capture.txt"), "");

    Rerezud::CEndpointLists lists(true);
    EXPECT_EQ(Lines({ShortId(L"0001") + L":speaker"}), Render());
    EXPECT_EQ(Lines({ShortId(L"0002") + L":microphone"}), Capture());
}

// An older version's update cut short between removing the list and renaming its copy
// left the list in the copy: seeding fills that list further.
TEST_F(EndpointLists, ListLeftInItsCopyIsKeptWhenTheListsAreFilled)
{
    Add(Id(1), eRender, L"0001", 1);
    InstallApos(Id(1), eRender);
    std::filesystem::create_directory(folder.Folder());
    const std::string left = Lines({L"A:speaker", L"B:null", L"X:headphone"});
    WriteBytes(Path(L"render.txt_copy.txt"), left);
    WriteBytes(Path(L"capture.txt"), "");

    Rerezud::CEndpointLists lists(true);
    EXPECT_EQ(left + Lines({ShortId(L"0001") + L":speaker"}), Render());
    EXPECT_FALSE(RzTest::Exists(Path(L"render.txt_copy.txt")));
    EXPECT_EQ(L"headphone", lists.GetListedType(L"X", eRender));
}

TEST_F(EndpointLists, EndpointThatCannotBeReadIsPassedOverAndTheRestListed)
{
    Add(Id(1), eRender, L"0001", 1);
    Add(Id(2), eRender, L"0002", 1);
    Add(Id(3), eRender, L"0003", 1);
    audio.AddEndpoint(Id(4), eRender).FormFactor(1);  // no device string
    Add(Id(5), eRender, L"0005", 1);
    for (int n : {1, 2, 3, 5})
        InstallApos(Id(n), eRender);
    audio.Fail(Op::OpenPropertyStore, E_ACCESSDENIED, {.endpoint = Id(1)});
    audio.Fail(Op::DeviceGetId, E_OUTOFMEMORY, {.endpoint = Id(2)});

    Rerezud::CEndpointLists lists(true);
    EXPECT_EQ(Lines({ShortId(L"0003") + L":speaker", ShortId(L"0005") + L":speaker"}), Render());
}

TEST_F(EndpointLists, FlowWhoseEndpointsCannotBeEnumeratedStaysUnfilled)
{
    Add(Id(1), eRender, L"0001", 1);
    Add(Id(2), eCapture, L"0002", 4);
    InstallApos(Id(1), eRender);
    InstallApos(Id(2), eCapture);
    audio.FailOnce(Op::EnumAudioEndpoints, E_OUTOFMEMORY);  // the render flow, enumerated first

    Rerezud::CEndpointLists lists(true);
    EXPECT_EQ(std::nullopt, Render());
    EXPECT_EQ(Lines({ShortId(L"0002") + L":microphone"}), Capture());

    audio.Fail(Op::CreateEnumerator, REGDB_E_CLASSNOTREG);
    std::filesystem::remove(Path(L"capture.txt"));
    Rerezud::CEndpointLists again(true);
    EXPECT_EQ(std::nullopt, Render());
    EXPECT_EQ(std::nullopt, Capture());
}

TEST_F(EndpointLists, WithoutAnInstalledGenerationNoEndpointIsListed)
{
    Add(Id(1), eRender, L"0001", 1);
    Add(Id(2), eRender, L"0002", 1);
    Add(Id(3), eCapture, L"0003", 4);
    for (int n : {1, 2})
        InstallApos(Id(n), eRender);
    InstallApos(Id(3), eCapture);
    RzTest::ApoRegistration none(std::initializer_list<int>{});
    Rerezud::CEndpointLists lists(true);
    EXPECT_EQ(std::nullopt, Render());
    EXPECT_EQ(std::nullopt, Capture());
    // Each endpoint reports the missing generation.
    EXPECT_EQ(3u, log.TextsContaining(L"No APO available").size());
}

TEST_F(EndpointLists, EachFlowChecksEveryEndpointThroughOnePolicyObject)
{
    for (int n : {1, 2, 3, 4}) {
        Add(Id(n), eRender, L"000" + std::to_wstring(n), n == 2 ? 3 : 1);
        InstallApos(Id(n), eRender);
    }
    for (int n : {5, 6}) {
        Add(Id(n), eCapture, L"000" + std::to_wstring(n), 4);
        InstallApos(Id(n), eCapture);
    }
    const int enumerators = audio.Calls(Op::CreateEnumerator);
    const int policies = audio.Calls(Op::CreatePolicyConfig);
    Rerezud::CEndpointLists lists(true);
    EXPECT_EQ(enumerators + 2, audio.Calls(Op::CreateEnumerator));
    EXPECT_EQ(policies + 2, audio.Calls(Op::CreatePolicyConfig));
    EXPECT_EQ(Lines({ShortId(L"0001") + L":speaker", ShortId(L"0002") + L":headphone", ShortId(L"0003") + L":speaker",
                     ShortId(L"0004") + L":speaker"}),
              Render());
    EXPECT_EQ(Lines({ShortId(L"0005") + L":microphone", ShortId(L"0006") + L":microphone"}), Capture());
}

TEST_F(EndpointLists, LookupsAndRecordsUseTheFlowsFile)
{
    std::filesystem::create_directory(folder.Folder());
    WriteBytes(Path(L"render.txt"), "R1:speaker\r\nR2:headphone\r\n");
    WriteBytes(Path(L"capture.txt"), "C1:microphone\r\n");
    Rerezud::CEndpointLists lists(true);

    for (int renderFlow : {0, 2}) {
        EXPECT_TRUE(lists.IsListed(L"R1", renderFlow));
        EXPECT_FALSE(lists.IsListed(L"C1", renderFlow));
        EXPECT_EQ(L"headphone", lists.GetListedType(L"R2", renderFlow));
    }
    EXPECT_TRUE(lists.IsListed(L"C1", 1));
    EXPECT_FALSE(lists.IsListed(L"R1", 1));
    EXPECT_EQ(L"microphone", lists.GetListedType(L"C1", 1));
    EXPECT_EQ(L"", lists.GetListedType(L"R9", 0));

    lists.UpdateLine(L"R9:null", 0);
    lists.UpdateLine(L"C1:null", 1);
    EXPECT_TRUE(lists.IsListed(L"R9", 0));
    EXPECT_EQ(L"null", lists.GetListedType(L"R9", 0));
    EXPECT_EQ("R1:speaker\r\nR2:headphone\r\nR9:null\r\n", Render());
    EXPECT_EQ("C1:null\r\n", Capture());
}

TEST_F(EndpointLists, DataFolderThatCannotBeMadeLeavesTheConstructor)
{
    // A file where the folder belongs.
    std::wstring blocker = folder.Folder().substr(0, folder.Folder().size() - 1);
    WriteBytes(blocker, "x");
    EXPECT_THROW(Rerezud::CEndpointLists lists(true), std::filesystem::filesystem_error);
    EXPECT_EQ(0, audio.Calls(Op::CreateEnumerator));
    std::filesystem::remove(blocker);
}

} // namespace
