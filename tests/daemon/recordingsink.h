#pragma once

#include "daemon/mmdeviceevent.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace RzTest {

// A copy of one record, taken inside the sink call (the texts are not ours to keep).
struct Record {
    int32_t kind = -1;
    std::optional<std::wstring> id;
    DWORD state = 0;
    EDataFlow flow = eAll;
    ERole role = ERole_enum_count;
    PROPERTYKEY key{};
    DWORD thread = 0;  // that made the sink call
};

class RecordingSink : public IMMDeviceEventSink {
public:
    void OnMMDeviceEvent(const MMDeviceEvent& event) override
    {
        Record r;
        r.kind = event.kind;
        r.thread = GetCurrentThreadId();
        if (const wchar_t* id = event.DeviceId())
            r.id = id;
        switch (event.kind) {
        case kEvt_DeviceStateChanged: r.state = event.stateChanged.newState; break;
        case kEvt_DefaultDeviceChanged:
            r.flow = event.defaultChanged.flow;
            r.role = event.defaultChanged.role;
            break;
        case kEvt_PropertyValueChanged: r.key = event.propertyChanged.key; break;
        default: break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back(r);
    }
    std::vector<Record> Records() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
};

} // namespace RzTest
