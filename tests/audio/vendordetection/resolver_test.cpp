#include "audio/vendordetection/resolver.h"

#include "audio/endpoints/endpointkeys.h"
#include "audio/vendordetection/brands.h"
#include "audio/vendordetection/patternlist.h"
#include "common/report.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"
#include "tests/daemon/failingallocation.h"
#include "tests/support/logcapture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <new>
#include <span>
#include <thread>

using FakeAudio::Op;
using FakeAudio::Value;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using VendorDetection::DeviceRecord;
using VendorDetection::Resolver;

namespace {

constexpr ULONG kSpeakers = 1;
constexpr ULONG kHeadphones = 3;

std::wstring HdAudioId(const std::wstring& subsystem)
{
    return L"HDAUDIO\\FUNC_01&VEN_14F1&DEV_2008&" + subsystem + L"&REV_1001\\4&1a2b3c4d&0&0001";
}
const std::wstring kUnlistedId = HdAudioId(L"SUBSYS_00000000");

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = towlower(c);
    return text;
}

// Id `index` of built-in list `list` (both from 0); a negative index counts from the end.
std::wstring ListedId(size_t list, int index)
{
    const std::vector<std::wstring> ids =
        VendorDetection::SplitPatternList(VendorDetection::OemHardwareIdLists()[list].ids);
    return ids.at(index >= 0 ? index : ids.size() + index);
}

// A hardware id that holds the given listed id, spelt as a device of its kind would.
std::wstring DeviceIdHolding(const std::wstring& listed)
{
    if (listed.starts_with(L"VID_"))
        return L"USB\\" + listed + L"&MI_00\\7&2f1e0c&0&0000";
    return HdAudioId(listed);
}

auto Record(const std::wstring& hardwareId, const std::wstring& brand)
{
    return testing::AllOf(Field(&DeviceRecord::hardwareId, hardwareId), Field(&DeviceRecord::brand, brand));
}

class VendorResolver : public FakeAudio::Test {
protected:
    static std::wstring IdOf(const std::wstring& name) { return L"{0.0.0.00000000}.{" + name + L"}"; }

    // A render endpoint with a form factor, a hardware id and, when given, a brand.
    FakeAudio::Endpoint AddRender(const std::wstring& name, const std::wstring& hardwareId,
                                  const wchar_t* brand = nullptr, DWORD state = DEVICE_STATE_ACTIVE)
    {
        FakeAudio::Endpoint endpoint = audio.AddEndpoint(IdOf(name), eRender, state);
        endpoint.FormFactor(kSpeakers).DeviceString(hardwareId.c_str());
        if (brand != nullptr)
            endpoint.Property(VendorDetection::kBrandPropertyKey, Value::Text(brand));
        return endpoint;
    }
};

} // namespace

TEST_F(VendorResolver, BrandIsComparedWithoutCaseAndAsAWholeString)
{
    struct Case {
        const wchar_t* brand;
        VendorDetection::VendorCode code;
    } const cases[] = {
        {L"Pextra", 1},         {L"pextra", 1},         {L"PEXTRA", 1},        {L"Pextra ", 0},
        {L" Pextra", 0},        {L"Pext", 0},           {L"Dortune", 4},       {L"DortuneGaming", 5},
        {L"dortunegaming", 5},  {L"Dortune Gaming", 0}, {L"Elmarsk", 7},       {L"ElmarskGeneric", 8},
        {L"ELMARSKGENERIC", 8}, {L"ElmarskGen", 0},     {L"HaltrinGaming", 11}, {L"MorquistGaming", 17},
        {L"Nubrek", 19},        {L"", 0},
    };
    for (const Case& c : cases) {
        AddRender(L"speakers", kUnlistedId, c.brand);  // replaces the one of the previous case
        Resolver resolver;
        EXPECT_EQ(c.code, resolver.Resolve()) << testing::PrintToString(std::wstring(c.brand));
    }
}

TEST_F(VendorResolver, FirstQualifyingRenderEndpointWithAKnownBrandDecides)
{
    // Earlier endpoints that must not decide, each for its own reason.
    AddRender(L"listed", DeviceIdHolding(ListedId(0, 0)));  // a hardware id loses to any brand
    audio.AddEndpoint(IdOf(L"microphone"), eCapture).FormFactor(4).DeviceString(kUnlistedId.c_str())
        .Property(VendorDetection::kBrandPropertyKey, Value::Text(L"Cindrel"));
    AddRender(L"unknownform", kUnlistedId, L"Bolvane").FormFactor(UnknownFormFactor);
    AddRender(L"noform", kUnlistedId, L"Grelvix").Property(kFormFactorKey, Value());
    AddRender(L"nohardwareid", L"", L"Farvosh").Property(kDeviceStringKey, Value());
    AddRender(L"brandnottext", kUnlistedId).Property(VendorDetection::kBrandPropertyKey, Value::UInt(1));
    AddRender(L"otherbrand", kUnlistedId, L"Someone", DEVICE_STATE_NOTPRESENT);
    // Disabled and unplugged endpoints count like active ones.
    AddRender(L"nubrek", kUnlistedId, L"Nubrek", DEVICE_STATE_DISABLED).FormFactor(kHeadphones);
    AddRender(L"pextra", kUnlistedId, L"Pextra", DEVICE_STATE_UNPLUGGED);

    Resolver resolver;
    EXPECT_EQ(19, resolver.Resolve());
    EXPECT_EQ(Resolver::kResolved, resolver.CurrentState());
    EXPECT_THAT(resolver.Devices(),
                ElementsAre(Record(DeviceIdHolding(ListedId(0, 0)), L""), Record(kUnlistedId, L""),
                            Record(kUnlistedId, L"Someone"), Record(kUnlistedId, L"Nubrek"),
                            Record(kUnlistedId, L"Pextra")));
}

TEST_F(VendorResolver, AnIdOfEachListGivesItsCodeInAnyCase)
{
    const auto lists = VendorDetection::OemHardwareIdLists();
    for (size_t list = 0; list < lists.size(); ++list) {
        for (int index : {0, -1}) {
            const std::wstring listed = ListedId(list, index);
            AddRender(L"speakers", Lower(DeviceIdHolding(listed)), L"Unbranded");
            Resolver resolver;
            EXPECT_EQ(lists[list].vendorCode, resolver.Resolve()) << testing::PrintToString(listed);
        }
    }
}

TEST_F(VendorResolver, ListsAreTriedInOrderOverAllDevices)
{
    // The Dortune list (6th) matches the first device, the Cindrel list (2nd) the second.
    AddRender(L"first", HdAudioId(ListedId(5, 3)));
    AddRender(L"second", HdAudioId(ListedId(1, 7)));
    Resolver resolver;
    EXPECT_EQ(2, resolver.Resolve());

    // One id holding ids of the Pextra and the Cindrel lists.
    AddRender(L"first", HdAudioId(ListedId(1, 0) + L"&" + ListedId(0, 10)));
    Resolver again;
    EXPECT_EQ(1, again.Resolve());
}

TEST_F(VendorResolver, NoMatchIsADecisionToo)
{
    AddRender(L"speakers", kUnlistedId, L"Someone");
    AddRender(L"headphones", L"USB\\VID_0000&PID_0000\\5&1", nullptr, DEVICE_STATE_UNPLUGGED);
    Resolver resolver;
    EXPECT_EQ(0, resolver.Resolve());
    EXPECT_EQ(Resolver::kResolved, resolver.CurrentState());

    AddRender(L"speakers", kUnlistedId, L"Pextra");
    EXPECT_EQ(0, resolver.Resolve());
    EXPECT_EQ(1, audio.Calls(Op::EnumAudioEndpoints));
}

TEST_F(VendorResolver, WithoutAQualifyingEndpointTheEmptyFetchIsKept)
{
    audio.AddEndpoint(IdOf(L"microphone"), eCapture).FormFactor(4).DeviceString(kUnlistedId.c_str());
    AddRender(L"virtual", kUnlistedId, L"Pextra").FormFactor(UnknownFormFactor);
    Resolver resolver;
    EXPECT_EQ(0, resolver.Resolve());
    EXPECT_EQ(Resolver::kFetched, resolver.CurrentState());

    AddRender(L"speakers", kUnlistedId, L"Pextra");
    EXPECT_EQ(0, resolver.Resolve());
    EXPECT_EQ(Resolver::kFetched, resolver.CurrentState());
    EXPECT_EQ(1, audio.Calls(Op::EnumAudioEndpoints));
}

TEST_F(VendorResolver, EndpointsThatCannotBeReadAreSkippedWithoutAReport)
{
    RzTest::LogCapture log;
    AddRender(L"noitem", kUnlistedId, L"Nubrek");
    AddRender(L"nostore", kUnlistedId, L"Pextra");
    AddRender(L"nohardwareid", kUnlistedId, L"Farvosh");
    AddRender(L"nobrand", HdAudioId(ListedId(1, 0)), L"Bolvane");
    audio.Fail(Op::CollectionItem, E_OUTOFMEMORY, {.endpoint = IdOf(L"noitem")});
    audio.Fail(Op::OpenPropertyStore, E_ACCESSDENIED, {.endpoint = IdOf(L"nostore")});
    audio.Fail(Op::StoreGetValue, E_FAIL, {.endpoint = IdOf(L"nohardwareid"), .key = kDeviceStringKey});
    audio.Fail(Op::StoreGetValue, E_FAIL, {.endpoint = IdOf(L"nobrand"), .key = VendorDetection::kBrandPropertyKey});

    Resolver resolver;
    EXPECT_EQ(2, resolver.Resolve());  // by the hardware id of the endpoint whose brand failed
    EXPECT_THAT(resolver.Devices(), ElementsAre(Record(HdAudioId(ListedId(1, 0)), L"")));
    EXPECT_THAT(log.Texts(), IsEmpty());
}

TEST_F(VendorResolver, FailedFetchIsReportedOnceAndTriedAgain)
{
    struct Case {
        Op op;
        const char* call;
    } const cases[] = {
        {Op::CreateEnumerator,
         "enumerator.CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, (CLSCTX_INPROC_SERVER| "
         "CLSCTX_INPROC_HANDLER| CLSCTX_LOCAL_SERVER| CLSCTX_REMOTE_SERVER))"},
        {Op::EnumAudioEndpoints, "enumerator->EnumAudioEndpoints(eRender, 0x0000000f, &collection)"},
        {Op::CollectionGetCount, "collection->GetCount(&nDeviceCount)"},
    };
    AddRender(L"speakers", kUnlistedId, L"Farvosh");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        RzTest::LogCapture log;
        Resolver resolver;
        audio.FailOnce(c.op, E_ACCESSDENIED);
        EXPECT_EQ(0, resolver.Resolve());
        EXPECT_EQ(Resolver::kNothingFetched, resolver.CurrentState());
        EXPECT_THAT(resolver.Devices(), IsEmpty());
        const std::string call = c.call;
        EXPECT_THAT(log.Texts(), ElementsAre(L"Error 2 in function VendorDetection::Resolver::FetchDevices: " +
                                             std::wstring(call.begin(), call.end()) + L" returned 0x80070005 (" +
                                             Common::HResultText(E_ACCESSDENIED) + L")"));
        log.Clear();
        EXPECT_EQ(6, resolver.Resolve());
        EXPECT_THAT(log.Texts(), IsEmpty());
    }
}

TEST_F(VendorResolver, ConcurrentCallsAfterAFailedFetchMakeOneDecision)
{
    AddRender(L"speakers", kUnlistedId);
    AddRender(L"headphones", HdAudioId(ListedId(4, -1)), L"Unbranded");
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        RzTest::LogCapture log;
        Resolver resolver;
        audio.FailOnce(Op::EnumAudioEndpoints, E_OUTOFMEMORY);
        const int enumerations = audio.Calls(Op::EnumAudioEndpoints);
        ASSERT_EQ(0, resolver.Resolve());

        // Notification threads are MTA threads; they meet in one call as far as they can.
        std::atomic<int> ready{0};
        std::vector<int> codes(kThreads, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                codes[i] = resolver.Resolve();
                if (SUCCEEDED(init))
                    CoUninitialize();
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        EXPECT_THAT(codes, testing::Each(6));
        EXPECT_EQ(enumerations + 2, audio.Calls(Op::EnumAudioEndpoints));  // the failed one and one more
        EXPECT_EQ(2u, resolver.Devices().size());
        EXPECT_EQ(1u, log.Texts().size());
    }
}

TEST_F(VendorResolver, MatchingLeftByAnExceptionMatchesTheFetchedDevicesAgain)
{
    const VendorDetection::OemHardwareIdList lists[] = {{9, L"SUBSYS_9999 | SUBSYS_8888"}, {7, L"SUBSYS_1234"}};
    AddRender(L"speakers", HdAudioId(L"SUBSYS_12345678"));
    // The allocations of a Resolve that fetches and finds no list to try.
    constexpr int kPlenty = 1'000'000;
    Resolver fetchOnly(std::span<const VendorDetection::OemHardwareIdList>{});
    RzTest::FailAllocationAfter(kPlenty);
    EXPECT_EQ(0, fetchOnly.Resolve());
    const int fetching = kPlenty - RzTest::AllocationsBeforeFailure();
    RzTest::FailAllocationAfter(-1);

    // Each allocation of the matching fails in turn.
    int failures = 0;
    for (int skip = fetching;; ++skip) {
        Resolver resolver(lists);
        const int enumerations = audio.Calls(Op::EnumAudioEndpoints);
        RzTest::FailAllocationAfter(skip);
        try {
            const VendorDetection::VendorCode code = resolver.Resolve();
            RzTest::FailAllocationAfter(-1);
            EXPECT_EQ(7, code);
            break;
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        EXPECT_EQ(Resolver::kMatching, resolver.CurrentState()) << skip;
        EXPECT_EQ(7, resolver.Resolve()) << skip;
        EXPECT_EQ(7, resolver.Resolve()) << skip;
        EXPECT_EQ(enumerations + 1, audio.Calls(Op::EnumAudioEndpoints)) << skip;
    }
    EXPECT_GT(failures, 0);
}
