#include "audio/endpoints/endpointkeys.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"
#include "tests/support/logcapture.h"

#include <gmock/gmock.h>

#include <thread>

using FakeAudio::Op;
using FakeAudio::Value;
using Rerezud::CDaemonModule;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

const wchar_t kId[] = L"{0.0.0.00000000}.{9f3c1e2d-4b5a-4c6d-8e7f-0a1b2c3d4e5f}";
const wchar_t kDevicePath[] = L"{1}.HDAUDIO\\FUNC_01&VEN_8086&DEV_2812&SUBSYS_80860101&REV_1000\\5&2C4F3E1&0&0201";
const wchar_t kReport[] = L"Error 2 in function Rerezud::CDaemonModule::GetDeviceHWID: System error ";

class GetDeviceHWID : public FakeAudio::Test {
protected:
    FakeAudio::Endpoint endpoint = audio.AddEndpoint(kId, eRender);
};

} // namespace

TEST_F(GetDeviceHWID, ReadsTheDeviceString)
{
    std::wstring hardwareId;
    endpoint.Property(kDeviceStringFallbackKey, Value::Text(L"HDAUDIO\\OLD\\1"));
    EXPECT_EQ(0, CDaemonModule::GetDeviceHWID(kId, hardwareId));
    EXPECT_EQ(L"HDAUDIO\\OLD\\1", hardwareId);
    endpoint.DeviceString(kDevicePath);
    EXPECT_EQ(0, CDaemonModule::GetDeviceHWID(kId, hardwareId));
    EXPECT_EQ(kDevicePath, hardwareId);
}

TEST_F(GetDeviceHWID, EveryFailureIsReportedOnceAsError2)
{
    endpoint.Property(kDeviceStringFallbackKey, Value::UInt(7));
    struct {
        const char* what;
        const wchar_t* id;
        Op op;
    } cases[] = {
        {"no string under either key", kId, Op::Count},
        {"no such endpoint", L"{0.0.0.00000000}.{gone}", Op::Count},
        {"null id", nullptr, Op::Count},
        {"no enumerator", kId, Op::CreateEnumerator},
        {"store does not open", kId, Op::OpenPropertyStore},
    };
    for (const auto& c : cases) {
        endpoint.DeviceString(nullptr);
        if (c.op == Op::CreateEnumerator || c.op == Op::OpenPropertyStore) {
            endpoint.DeviceString(kDevicePath);
            audio.FailOnce(c.op, E_FAIL);
        }
        RzTest::LogCapture log;
        std::wstring hardwareId = L"as it was";
        EXPECT_EQ(2, CDaemonModule::GetDeviceHWID(c.id, hardwareId)) << c.what;
        EXPECT_EQ(L"as it was", hardwareId) << c.what;
        EXPECT_THAT(log.Texts(), ElementsAre(StartsWith(kReport))) << c.what;
    }
}

TEST(GetDeviceHWIDCom, LeavesAThreadWithoutComAsItFoundIt)
{
    // No fake here: on a thread of its own the call meets Wine's enumerator and fails.
    bool initialisedAfter = true;
    std::thread([&] {
        std::wstring hardwareId;
        CDaemonModule::GetDeviceHWID(L"{0.0.0.00000000}.{none}", hardwareId);
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        initialisedAfter = CoGetApartmentType(&type, &qualifier) != CO_E_NOTINITIALIZED;
    }).join();
    EXPECT_FALSE(initialisedAfter);
}
