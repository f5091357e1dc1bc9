#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/event.h"

#include <windows.h>

#include <guiddef.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Rerezud {

// The settings client: settings are addressed by a setting index (0 to 5) whatever the
// server generation. No operation returns an error: a read that fails gives its
// default (false, 0xFFFFFFFF, -1.0, GUID_NULL, an empty blob, 0 entries), a write that
// fails is dropped, and failures go to the failure reporting (common/failurereporting.h).
// Calls need a COM apartment on the calling thread; the client takes no lock of its own.
//
// Changed and SettingChanged (entry GUID, setting index) are raised on the server's
// threads between Subscribe and Close; handlers may call the client. An owner that
// subscribed calls Close before destroying the client.
class IZdsSettings {
public:
    CEvent<> Changed;
    CEvent<const GUID&, int32_t> SettingChanged;

    IZdsSettings() = default;
    IZdsSettings(const IZdsSettings&) = delete;
    IZdsSettings& operator=(const IZdsSettings&) = delete;

    virtual ~IZdsSettings() = default;
    virtual bool IsConnected() const = 0;
    virtual void Subscribe() = 0;
    // Unsubscribes, releases the server's objects and leaves the client unconnected for
    // good. Waits for notifications running on other threads to end, so it must not be
    // called while holding a lock that a handler takes; once it returns, no handler is
    // called by the client and the server holds nothing of it.
    virtual void Close() = 0;
    // As Close, for an owner that cannot wait for good (the library is unloading): waits at
    // most timeoutMs for notifications running on other threads. False when one still
    // runs then: no other handler call starts, but the client stays subscribed and keeps
    // the server's objects for the one running (a later Close or CloseWithin ends them).
    virtual bool CloseWithin(DWORD timeoutMs) = 0;
    virtual int32_t GetEntryCount() const = 0;
    virtual GUID GetEntryGuid(int32_t position) const = 0;
    virtual GUID GetCurrentEntryGuid() const = 0;
    virtual void AddEntry(const std::wstring& name, const GUID& entryGuid) = 0;
    virtual void SetEntryUInt(const GUID& entryGuid, int32_t index, uint32_t value) = 0;
    virtual void SetEntryFloat(const GUID& entryGuid, int32_t index, float value) = 0;
    virtual bool GetBool(int32_t index) const = 0;
    virtual void SetBool(int32_t index, bool value) = 0;
    virtual uint32_t GetUInt(int32_t index) const = 0;
    virtual void SetUInt(int32_t index, uint32_t value) = 0;
    virtual std::vector<uint8_t> GetBlob(int32_t index) const = 0;
    virtual void SetBlob(int32_t index, const std::vector<uint8_t>& bytes) = 0;
    virtual float GetEntryFloat(const GUID& entryGuid, int32_t index) const = 0;
    virtual uint32_t GetEntryUInt(const GUID& entryGuid, int32_t index) const = 0;
    // Setting 1 and setting 2 of an entry.
    virtual float GetEntryFloat1(const GUID& entryGuid) const = 0;
    virtual uint32_t GetEntryUInt2(const GUID& entryGuid) const = 0;
};

} // namespace Rerezud
