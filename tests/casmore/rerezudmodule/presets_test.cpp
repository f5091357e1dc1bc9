// The preset step: the module keeps the settings server's current entry on the preset of
// the default render endpoint's kind, on a machine whose maker enforces presets.
#include "audio/endpoints/endpointkeys.h"
#include "tests/casmore/rerezudmodule/modulefixture.h"
#include "tests/fakes/settingsserver/fakezdsserver.h"

#include <gmock/gmock.h>

using RzFake::GuidText;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr wchar_t kSpeakers[] = L"{0.0.0.00000000}.{c3000000-0000-4000-8000-000000000001}";
constexpr wchar_t kHeadphones[] = L"{0.0.0.00000000}.{c3000000-0000-4000-8000-000000000002}";
constexpr GUID kCurrentEntry = {0x5a1e0101, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x01}};
constexpr PROPERTYKEY kUnrelatedKey = {{0x0b7f2c41, 0x1d3e, 0x4a5b, {0x8c, 0x9d, 0x0e, 0x1f, 0x2a, 0x3b, 0x4c, 0x5d}}, 7};

std::vector<std::string> PresetWrites(uint32_t mode, const char* level)
{
    // Per-entry settings 2 and 1 are ids 130 and 131 of the current server generation.
    return {"Item.PutUInt(" + GuidText(kCurrentEntry) + "/130, " + std::to_string(mode) + ")",
            "Item.PutFloat(" + GuidText(kCurrentEntry) + "/131, " + level + ")"};
}

class ModulePresets : public RzTest::ModuleTest {
protected:
    ModulePresets()
    {
        server.AddEntry(L"Current", kCurrentEntry);
        AddBrandedRender(kSpeakers, L"Dortune");  // vendor code 4: presets enforced
        audio.At(kSpeakers).DefaultForAllRoles();
        Add(kHeadphones, eRender, L"0002", 3);
    }
    // The module's client must go before the server.
    ~ModulePresets() override { Uninit(); }

    std::vector<std::string> CurrentEntryWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string& call : server.CallsStartingWith("Item.Put")) {
            if (call.find(GuidText(kCurrentEntry)) != std::string::npos)
                writes.push_back(call);
        }
        return writes;
    }

    RzFake::CFakeZdsServer server{RzFake::ZdsGeneration::Current};
};

} // namespace

TEST_F(ModulePresets, DefaultRenderEndpointAndItsClassificationKeepThePreset)
{
    Init();
    EXPECT_EQ(kSpeakers, module.DefaultRenderEndpoint());
    EXPECT_EQ(PresetWrites(0, "-10"), CurrentEntryWrites());

    server.ClearCalls();
    audio.FireDefaultDeviceChanged(eRender, eConsole, kHeadphones);
    EXPECT_EQ(kHeadphones, module.DefaultRenderEndpoint());
    EXPECT_EQ(PresetWrites(1, "-1.5"), CurrentEntryWrites());

    // Another endpoint's change, or a key that classification does not read: nothing.
    server.ClearCalls();
    audio.At(kHeadphones).FormFactor(1);
    audio.FirePropertyValueChanged(kSpeakers, kFormFactorKey);
    audio.FirePropertyValueChanged(kHeadphones, kUnrelatedKey);
    EXPECT_THAT(CurrentEntryWrites(), IsEmpty());
    // The default render endpoint's form factor changed: the speaker preset again.
    audio.FirePropertyValueChanged(kHeadphones, kFormFactorKey);
    EXPECT_EQ(PresetWrites(0, "-10"), CurrentEntryWrites());

    // The multimedia role changes nothing, not even the default render endpoint.
    audio.FireDefaultDeviceChanged(eRender, eMultimedia, kSpeakers);
    EXPECT_EQ(kHeadphones, module.DefaultRenderEndpoint());
}
