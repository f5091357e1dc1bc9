#pragma once

#include <windows.h>

#include <mmdeviceapi.h>

#include <cstdint>

// Kinds of endpoint-event record.
enum MMDeviceEventKind : int32_t {
    kEvt_DeviceStateChanged = 0,
    kEvt_DeviceAdded = 1,
    kEvt_DeviceRemoved = 2,
    kEvt_DefaultDeviceChanged = 3,
    kEvt_PropertyValueChanged = 4,
};

struct MMDeviceStateChange {
    const wchar_t* deviceId;
    DWORD newState;  // one of the DEVICE_STATE_ values
};

struct MMDeviceIdEvent {
    const wchar_t* deviceId;
};

struct MMDefaultDeviceChange {
    EDataFlow flow;
    ERole role;
    const wchar_t* deviceId;  // null when the platform names no default endpoint
};

struct MMPropertyValueChange {
    const wchar_t* deviceId;
    PROPERTYKEY key;  // a copy
};

// One endpoint notification. It lives for one sink call only: the texts belong to the
// platform and must be copied by whoever keeps them. Any id may be null.
struct MMDeviceEvent {
    int32_t kind;  // MMDeviceEventKind
    union {
        MMDeviceStateChange stateChanged;      // kEvt_DeviceStateChanged
        MMDeviceIdEvent added;                 // kEvt_DeviceAdded
        MMDeviceIdEvent removed;               // kEvt_DeviceRemoved
        MMDefaultDeviceChange defaultChanged;  // kEvt_DefaultDeviceChanged
        MMPropertyValueChange propertyChanged; // kEvt_PropertyValueChanged
    };

    // The endpoint the record is about, whatever its kind; null for an unknown kind.
    const wchar_t* DeviceId() const
    {
        switch (kind) {
        case kEvt_DeviceStateChanged: return stateChanged.deviceId;
        case kEvt_DeviceAdded: return added.deviceId;
        case kEvt_DeviceRemoved: return removed.deviceId;
        case kEvt_DefaultDeviceChanged: return defaultChanged.deviceId;
        case kEvt_PropertyValueChanged: return propertyChanged.deviceId;
        default: return nullptr;
        }
    }
};

// Receiver of endpoint-event records. Called synchronously on the platform's
// notification threads, possibly several at once: the receiver must be thread-safe,
// must not block, must let no exception out and must not call back into the endpoint
// enumerator (nor unregister) from inside the call.
class IMMDeviceEventSink {
public:
    virtual ~IMMDeviceEventSink() = default;
    virtual void OnMMDeviceEvent(const MMDeviceEvent& event) = 0;
};
