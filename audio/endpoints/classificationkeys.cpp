#include "audio/endpoints/endpointclass.h"
#include "audio/endpoints/endpointkeys.h"
#include "audio/endpoints/productkeys.h"

#include <cstring>
#include <unordered_set>

namespace {

struct KeyHash {
    size_t operator()(const PROPERTYKEY& key) const { return key.pid; }
};

struct KeyEqual {
    bool operator()(const PROPERTYKEY& a, const PROPERTYKEY& b) const
    {
        return a.pid == b.pid && memcmp(&a.fmtid, &b.fmtid, sizeof(GUID)) == 0;
    }
};

} // namespace

bool IsClassificationPropertyKey(const PROPERTYKEY& key)
{
    static const std::unordered_set<PROPERTYKEY, KeyHash, KeyEqual> keys = [] {
        std::unordered_set<PROPERTYKEY, KeyHash, KeyEqual> set(8);
        set.max_load_factor(1.0f);
        for (const PROPERTYKEY& k : {kFormFactorKey, DeviceTypePropertyKey,
                                     PROPERTYKEY{FxFlagPropertySet, kFxFlagHeadphoneAlt},
                                     PROPERTYKEY{FxFlagPropertySet, kFxFlagHeadphoneVariant},
                                     PROPERTYKEY{FxFlagPropertySet, kFxFlagHeadphone},
                                     PROPERTYKEY{FxFlagPropertySet, kFxFlagSpeakerVariant},
                                     PROPERTYKEY{FxFlagPropertySet, kFxFlagMicrophoneVariant}})
            set.insert(k);
        return set;
    }();
    return keys.count(key) != 0;
}
