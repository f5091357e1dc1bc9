#pragma once

#include "audio/endpoints/cominitguard.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettings.h"
#include "tests/fakes/settingsserver/fakezdsserver.h"
#include "tests/support/failurecapture.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdio>
#include <memory>
#include <string>

namespace ZdsTest {

using RzFake::CFakeZdsServer;
using RzFake::GuidText;
using RzFake::ZdsGeneration;
using Rerezud::ZdsBlobRecord;

inline const wchar_t* const kClientName = L"Quellan";
inline constexpr GUID kEntryA = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
inline constexpr GUID kEntryB = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};

inline std::unique_ptr<Rerezud::CZdsSettings> Construct(ZdsGeneration generation,
                                                        const std::wstring& name = kClientName)
{
    return generation == ZdsGeneration::Current ? Rerezud::CZdsSettings::ConstructCurrent(name)
                                                : Rerezud::CZdsSettings::ConstructLegacy(name);
}

inline const char* GenerationName(const testing::TestParamInfo<ZdsGeneration>& info)
{
    return info.param == ZdsGeneration::Current ? "Current" : "Legacy";
}

inline std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// A fake server of the test's generation and a client connected to it. Members are
// destroyed in reverse: the client goes before the server, whose destructor checks that
// every reference to its objects came back.
class ZdsClientTest : public testing::TestWithParam<ZdsGeneration> {
protected:
    ZdsClientTest() : server(GetParam())
    {
        server.AddEntry(L"First", kEntryA);
        server.AddEntry(L"Second", kEntryB);
        client = Construct(GetParam());
        server.ClearCalls();
    }

    ZdsGeneration Generation() const { return GetParam(); }
    bool Legacy() const { return GetParam() == ZdsGeneration::Legacy; }
    // The server setting id of an index under the test's generation.
    int32_t IdOf(int32_t index) const
    {
        switch (index) {
        case 1: return 131;
        case 2: return 130;
        case 3: return Legacy() ? 323 : 380;
        case 4: return Legacy() ? 323 : 381;
        case 5: return Legacy() ? 323 : 382;
        case 0: return Legacy() ? 323 : 383;
        default: return 0;
        }
    }
    std::string GlobalItem(int32_t index) const { return "global/" + std::to_string(IdOf(index)); }
    std::string EntryItem(const GUID& entry, int32_t index) const
    {
        return GuidText(entry) + "/" + std::to_string(IdOf(index));
    }

    // The test's thread in the multithreaded apartment, as the host's threads are.
    ComInitGuard com{CoInitializeEx(nullptr, COINIT_MULTITHREADED)};
    RzTest::FailureCapture failures;
    CFakeZdsServer server;
    std::unique_ptr<Rerezud::CZdsSettings> client;
};

} // namespace ZdsTest
