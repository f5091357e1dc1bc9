#include "tests/audio/apoinjection/injectorfixture.h"

#include "audio/apoutils/aporesolver.h"

namespace FakeAudio {
void PrintTo(const Value& value, std::ostream* os) { *os << testing::PrintToString(value.ToString()); }
} // namespace FakeAudio

namespace InjectorTest {

using namespace ApoInjection;

Injector* Injector::s_current = nullptr;

Args RenderArgs()
{
    APOUtils::APOResolver::InitKnownAPOs();
    const APOUtils::ApoDescriptor apo = APOUtils::APOResolver::KnownAPOs().at(1);
    Args a;
    a.stream = apo.classIds[APOUtils::kRenderStreamEffect];
    a.mode = apo.classIds[APOUtils::kRenderModeEffect];
    a.endpoint = apo.classIds[APOUtils::kRenderEndpointEffect];
    a.offloadStream = apo.classIds[APOUtils::kRenderOffloadStreamEffect];
    a.offloadMode = apo.classIds[APOUtils::kRenderOffloadModeEffect];
    return a;
}

const std::vector<StoreKey>& EndpointKeys()
{
    static const std::vector<StoreKey> keys = {
        {Store::Effects, PKEY_FX_StreamEffectClsid},
        {Store::Effects, PKEY_FX_ModeEffectClsid},
        {Store::Effects, PKEY_FX_EndpointEffectClsid},
        {Store::Effects, PKEY_FX_Offload_StreamEffectClsid},
        {Store::Effects, PKEY_FX_Offload_ModeEffectClsid},
        {Store::Effects, PKEY_FX_UserInterfaceClsid},
        {Store::Effects, PKEY_SFX_ProcessingModes_Supported_For_Streaming},
        {Store::Effects, PKEY_MFX_ProcessingModes_Supported_For_Streaming},
        {Store::Effects, PKEY_EFX_ProcessingModes_Supported_For_Streaming},
        {Store::Effects, PKEY_SFX_Offload_ProcessingModes_Supported_For_Streaming},
        {Store::Effects, PKEY_MFX_Offload_ProcessingModes_Supported_For_Streaming},
        {Store::Effects, kAudioEndpointDisableSysFx},
        {Store::Device, ApoInstallMarkerKey},
    };
    return keys;
}

const std::vector<StoreKey>& BackupKeys()
{
    static const std::vector<StoreKey> keys = [] {
        std::vector<StoreKey> k;
        for (DWORD pid : {3, 5, 6, 7, 8, 9, 10, 11, 12})
            k.push_back({Store::Effects, BackupKey(pid)});
        k.push_back({Store::Device, BackupKey(12)});
        return k;
    }();
    return keys;
}

std::wstring Line(Store store, const PROPERTYKEY& key, const Value& value)
{
    FakeAudio::Change change{FakeAudio::Change::Kind::Property, kEndpointId, store, key, value, false};
    return change.ToString();
}

std::wstring VisibleLine(bool visible)
{
    FakeAudio::Change change{FakeAudio::Change::Kind::Visibility, kEndpointId, Store::Device, {}, Value(), visible};
    return change.ToString();
}

Injector::Injector() : injector(&RecordWait)
{
    s_current = this;
    audio.AddEndpoint(kEndpointId, eRender);
}

Injector::~Injector() { s_current = nullptr; }

void Injector::RecordWait(unsigned milliseconds)
{
    EXPECT_EQ(CApoInjector::kSettleMilliseconds, milliseconds);
    if (s_current == nullptr)
        return;
    s_current->waits.push_back(s_current->audio.Changes().size());
    if (s_current->onWait)
        s_current->onWait();
}

void Injector::MakeDriverEndpoint()
{
    audio.AddEndpoint(kEndpointId, eRender)
        .FxProperty(PKEY_FX_StreamEffectClsid, Value::Text(L"{62DC1A93-AE24-464C-A43E-452F824C4250}"))
        .FxProperty(PKEY_FX_ModeEffectClsid, Value::Text(L"{637C490D-EEE3-4C0A-973F-371958802DA2}"))
        .FxProperty(PKEY_FX_UserInterfaceClsid, Value::Text(L"{5860E1C5-F95C-4A7A-8EC8-8AEF24F379A1}"))
        .FxProperty(PKEY_SFX_ProcessingModes_Supported_For_Streaming,
                    Value::TextVector({L"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}",
                                       L"{9E90EA20-B493-4FD1-A1A8-7E1361A956CF}"}))
        .FxProperty(PKEY_MFX_ProcessingModes_Supported_For_Streaming,
                    Value::TextVector({L"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}"}))
        .FxProperty(kAudioEndpointDisableSysFx, Value::UInt(1));
}

void Injector::MakeBareEndpoint() { audio.AddEndpoint(kEndpointId, eRender); }

std::vector<Value> Injector::Snapshot(const std::vector<StoreKey>& keys) const
{
    std::vector<Value> values;
    for (const StoreKey& k : keys)
        values.push_back(audio.Property(kEndpointId, k.store, k.key));
    return values;
}

} // namespace InjectorTest
