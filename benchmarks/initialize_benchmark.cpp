// How long the module's Initialize takes on N render and N capture fake endpoints that
// carry the product's APOs, against a bare loop that enumerates the same endpoints and
// reads the same properties once. Two cases: the first initialisation (no list files
// yet) and one where both lists already hold every endpoint. Runs of the two alternate;
// the table shows the median of each.
//
//   initialize_benchmark [runs] [N...]      defaults: 7 runs, N = 1 16 64 256
//
// It takes C:\ProgramData\Quellan and the APO registration of the prefix for itself
// (what was there is put back), so it does not run beside the tests.
#include "audio/apoinjection/apoinjector.h"
#include "audio/apoinjection/apopropertykeys.h"
#include "audio/endpoints/endpointclass.h"
#include "audio/endpoints/endpointkeys.h"
#include "audio/endpoints/policyconfig.h"
#include "audio/endpoints/productkeys.h"
#include "audio/vendordetection/brands.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointapos.h"
#include "common/comptr.h"
#include "common/propvariant.h"
#include "common/uniqueresource.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/aporegistration.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/daemonhost/daemonhost.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace ApoInjection;

std::wstring EndpointId(EDataFlow flow, int index)
{
    wchar_t id[64];
    _snwprintf(id, 64, L"{0.0.%d.00000000}.{00000000-0000-0000-0000-%012d}", flow == eCapture ? 1 : 0, index);
    return id;
}

// Short ids "FUNC_01&VEN_1234&DEV_<flow><index>&SUBSYS_1", distinct over both flows.
std::wstring DeviceString(EDataFlow flow, int index)
{
    wchar_t text[128];
    _snwprintf(text, 128, L"{1}.HDAUDIO\\FUNC_01&VEN_1234&DEV_%d%04d&SUBSYS_1&REV_1001\\4&2A5B&0&%04X",
               flow == eCapture ? 1 : 0, index, index);
    return text;
}

// N speakers and N microphones carrying the installed generation's APOs with the marker
// identity of a machine without the product's settings key (the empty text).
void AddEndpoints(FakeAudio::Machine& audio, int n)
{
    ApoInjection::CApoInjector injector([](unsigned) {});
    for (EDataFlow flow : {eRender, eCapture}) {
        Rerezud::EndpointApoSet set;
        if (Rerezud::GetEndpointApoSet(flow, false, set) != 0) {
            std::fprintf(stderr, "no APO generation registered\n");
            std::exit(2);
        }
        for (int i = 0; i < n; ++i) {
            const std::wstring id = EndpointId(flow, i);
            const DWORD state = i % 4 == 0 ? DEVICE_STATE_ACTIVE : DEVICE_STATE_NOTPRESENT;
            audio.AddEndpoint(id, flow, state).DeviceString(DeviceString(flow, i).c_str()).FormFactor(1);
            Rerezud::InstallApoSet(injector, id.c_str(), set);
        }
    }
    audio.ClearChanges();
}

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// One Initialize of a new module object, timed alone; Uninit follows untimed.
double TimeInitialize()
{
    RzTest::FakeDaemonHost host;
    RzTest::FakeDaemonManager manager;
    Rerezud::CDaemonModule module;
    module.Module().SetHost(&host);
    const Clock::time_point start = Clock::now();
    const int rc = module.Module().Init(&manager);
    const Clock::duration took = Clock::now() - start;
    module.Module().Uninit(&manager);
    if (rc != 0) {
        std::fprintf(stderr, "Init answered %d\n", rc);
        std::exit(2);
    }
    return Milliseconds(took);
}

// What Initialize has to read at the least: every endpoint of both flows, its id, device
// string, form factor and (render) brand, and through one policy object the class ids of
// the installed generation, the marker and (render) what classification reads.
double TimeBareLoop()
{
    const Clock::time_point start = Clock::now();
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    Common::ComPtr<IPolicyConfig> policy;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                enumerator.PutVoid())) ||
        FAILED(CoCreateInstance(kPolicyConfigClassId, nullptr, CLSCTX_ALL, kPolicyConfigInterfaceId,
                                policy.PutVoid()))) {
        std::fprintf(stderr, "no enumerator or policy object\n");
        std::exit(2);
    }
    size_t seen = 0;
    for (EDataFlow flow : {eRender, eCapture}) {
        Common::ComPtr<IMMDeviceCollection> endpoints;
        UINT count = 0;
        if (FAILED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATEMASK_ALL, endpoints.Put())) ||
            FAILED(endpoints->GetCount(&count)))
            continue;
        for (UINT i = 0; i < count; ++i) {
            Common::ComPtr<IMMDevice> device;
            Common::UniqueCoTaskMemString id;
            Common::ComPtr<IPropertyStore> store;
            if (FAILED(endpoints->Item(i, device.Put())) || FAILED(device->GetId(id.Put())) ||
                FAILED(device->OpenPropertyStore(STGM_READ, store.Put())))
                continue;
            Common::UniquePropVariant value;
            store->GetValue(kDeviceStringKey, value.Put());
            store->GetValue(kFormFactorKey, value.Put());
            if (flow == eRender)
                store->GetValue(VendorDetection::kBrandPropertyKey, value.Put());
            // The newer generation fills five render places and one capture place; a
            // speaker is classified by its device type and three flags.
            policy->GetPropertyValue(id.Get(), TRUE, PKEY_FX_StreamEffectClsid, value.Put());
            if (flow == eRender) {
                for (const PROPERTYKEY& key :
                     {PKEY_FX_ModeEffectClsid, PKEY_FX_EndpointEffectClsid, PKEY_FX_Offload_StreamEffectClsid,
                      PKEY_FX_Offload_ModeEffectClsid, DeviceTypePropertyKey,
                      PROPERTYKEY{FxFlagPropertySet, kFxFlagHeadphoneAlt},
                      PROPERTYKEY{FxFlagPropertySet, kFxFlagHeadphone},
                      PROPERTYKEY{FxFlagPropertySet, kFxFlagSpeakerVariant}})
                    policy->GetPropertyValue(id.Get(), TRUE, key, value.Put());
            }
            policy->GetPropertyValue(id.Get(), FALSE, ApoInstallMarkerKey, value.Put());
            ++seen;
        }
    }
    const Clock::duration took = Clock::now() - start;
    if (seen == 0) {
        std::fprintf(stderr, "the bare loop saw no endpoint\n");
        std::exit(2);
    }
    return Milliseconds(took);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

size_t LineCount(const std::wstring& path)
{
    const std::string bytes = RzTest::ReadBytes(path).value_or("");
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    std::vector<int> sizes;
    if (argc > 1)
        runs = std::max(1, std::atoi(argv[1]));
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {1, 16, 64, 256};

    RzTest::ApoRegistration apos({1});
    RzTest::DataFolderGuard dataFolder;
    const std::wstring renderList = dataFolder.Folder() + L"render.txt";
    const std::wstring captureList = dataFolder.Folder() + L"capture.txt";

    std::printf("Medians of %d alternating runs, in milliseconds.\n\n", runs);
    std::printf("| N | lists | module Initialize | bare loop | ratio |\n");
    std::printf("|---|---|---|---|---|\n");
    std::fflush(stdout);
    bool full = true;
    for (int n : sizes) {
        FakeAudio::Machine audio;
        AddEndpoints(audio, n);
        for (bool firstInit : {true, false}) {
            std::vector<double> module;
            std::vector<double> bare;
            for (int run = 0; run < runs; ++run) {
                if (firstInit) {
                    DeleteFileW(renderList.c_str());
                    DeleteFileW(captureList.c_str());
                }
                // Odd runs take the bare loop first.
                if (run % 2)
                    bare.push_back(TimeBareLoop());
                module.push_back(TimeInitialize());
                if (!(run % 2))
                    bare.push_back(TimeBareLoop());
            }
            const double m = Median(module);
            const double b = Median(bare);
            std::printf("| %d | %s | %.1f ms | %.2f ms | %.1fx |\n", n, firstInit ? "first" : "full", m, b, m / b);
            std::fflush(stdout);
        }
        if (LineCount(renderList) != static_cast<size_t>(n) || LineCount(captureList) != static_cast<size_t>(n))
            full = false;
    }
    std::printf("\nfirst: no list files before Initialize; full: both lists hold every endpoint.\n");
    if (!full) {
        std::fprintf(stderr, "the lists did not end up holding every endpoint\n");
        return 1;
    }
    return 0;
}
