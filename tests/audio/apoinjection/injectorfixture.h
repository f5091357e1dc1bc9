#pragma once

#include "audio/apoinjection/apoinjector.h"
#include "audio/apoinjection/apopropertykeys.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/audio/fixture.h"
#include "tests/support/logcapture.h"

#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace FakeAudio {
// Readable values in failure messages.
void PrintTo(const Value& value, std::ostream* os);
} // namespace FakeAudio

namespace InjectorTest {

using FakeAudio::Store;
using FakeAudio::Value;

inline constexpr wchar_t kEndpointId[] = L"{0.0.0.00000000}.{8d2c1e7a-3b4f-4c5d-9e6f-7a8b9c0d1e2f}";
inline constexpr wchar_t kMarker[] = L"Torvane.Quellan";

// The seven arguments of Install and IsInstalled.
struct Args {
    const wchar_t* marker = kMarker;
    std::wstring stream, mode, endpoint;
    std::optional<std::wstring> offloadStream, offloadMode;
};
// The render class ids of the newer APO generation, both offload ones present.
Args RenderArgs();

struct StoreKey {
    Store store;
    PROPERTYKEY key;
};
// The endpoint keys that the backup keeps: the twelve effect keys and the marker.
const std::vector<StoreKey>& EndpointKeys();
// The keys of the backup set.
const std::vector<StoreKey>& BackupKeys();

// A journal line as the fake writes it.
std::wstring Line(Store store, const PROPERTYKEY& key, const Value& value);
std::wstring VisibleLine(bool visible);

// One render endpoint in the fake stack, an injector whose settle wait is recorded
// instead of slept, and the reporter's lines.
class Injector : public FakeAudio::Test {
protected:
    Injector();
    ~Injector() override;

    int Install(const Args& a) { return injector.Install(kEndpointId, a.marker, a.stream, a.mode, a.endpoint,
                                                         a.offloadStream, a.offloadMode); }
    bool IsInstalled(const Args& a) { return injector.IsInstalled(kEndpointId, a.marker, a.stream, a.mode,
                                                                  a.endpoint, a.offloadStream, a.offloadMode); }
    int Restore() { return injector.Restore(kEndpointId); }

    // Replaces the endpoint with one a sound driver set up: its own stream and mode
    // effects and enhancements page, two processing-mode lists, system effects off.
    void MakeDriverEndpoint();
    // Replaces the endpoint with one that has no properties.
    void MakeBareEndpoint();
    Value Fx(const PROPERTYKEY& key) const { return audio.Property(kEndpointId, Store::Effects, key); }
    Value Device(const PROPERTYKEY& key) const { return audio.Property(kEndpointId, Store::Device, key); }
    std::vector<Value> Snapshot(const std::vector<StoreKey>& keys) const;

    ApoInjection::CApoInjector injector;
    RzTest::LogCapture log;
    std::vector<size_t> waits;  // journal length at each settle wait
    std::function<void()> onWait;

private:
    static void RecordWait(unsigned milliseconds);
    static Injector* s_current;
};

} // namespace InjectorTest
