#pragma once

#include "audio/vendordetection/oemhardwareids.h"
#include "audio/vendordetection/vendorfeatures.h"
#include "common/criticalsection.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VendorDetection {

// One render endpoint as the resolver sees it.
struct DeviceRecord {
    std::wstring hardwareId;  // the endpoint's device string
    std::wstring brand;       // empty when the endpoint names none
};

// Decides the PC maker's vendor code once, from the render endpoints: the first endpoint,
// in enumeration order, whose brand property names a known brand decides; without one,
// the first OEM hardware-id list that holds an id found in some endpoint's hardware id.
// The decision is kept for the object's life.
//
// Threads: every operation may be called from any thread and is serialised with the
// others by one lock, held for the whole of a call (the first Resolve fetches and matches
// under it), so concurrent callers see one fetch and one decision, never a part of either.
// Under the lock only the reporter's global lock is taken (it comes last).
class Resolver {
public:
    enum State : int32_t {
        kNothingFetched = 0,
        kFetched = 1,   // no endpoint qualified: Resolve answers 0 and fetches no more
        kMatching = 2,  // left by an exception while matching: the next Resolve matches again
        kResolved = 3,
    };

    // lists: the OEM hardware-id lists in the order they are tried; the built-in ones in
    // production. They must outlive the resolver.
    explicit Resolver(std::span<const OemHardwareIdList> lists = OemHardwareIdLists());
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    // The vendor code; 0 for no recognised maker and, without a decision, when the render
    // endpoints cannot be enumerated (the next call tries again; the failure is reported).
    // Once decided, the code comes back without new work. An exception of the matching
    // (std::bad_alloc) passes through, leaving the fetched devices to match again on the
    // next call.
    VendorCode Resolve();

    // The steps of Resolve. FetchDevices fills the device list with the render endpoints
    // of every state that have a known form factor and a hardware id, initialising COM on
    // the calling thread for its duration; 0, or 2 after reporting a failure to create the
    // enumerator, enumerate or count (the list then keeps what it held).
    int FetchDevices();
    // Stores the code of the first device whose brand is known, or 0; on a hit the state
    // becomes kResolved.
    void MatchBrandTable();
    // Sets found when an id of the list occurs in some device's hardware id, without
    // regard to case; found is left alone otherwise. Returns 0.
    int MatchDeviceList(const wchar_t* list, bool& found);

    State CurrentState();
    std::vector<DeviceRecord> Devices();

private:
    Common::CCriticalSection m_lock;  // recursive: Resolve calls the steps under it
    std::span<const OemHardwareIdList> m_lists;
    std::vector<DeviceRecord> m_devices;
    VendorCode m_vendorCode = 0;
    State m_state = kNothingFetched;
};

} // namespace VendorDetection
