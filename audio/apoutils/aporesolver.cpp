#include "audio/apoutils/aporesolver.h"

#include "common/report.h"
#include "common/uniqueresource.h"

#include <windows.h>

#include <mutex>
#include <new>
#include <string>

namespace APOUtils {
namespace {

constexpr wchar_t kApoRegistryPrefix[] = L"AudioEngine\\AudioProcessingObjects\\";

// Class ids under which the product's APOs register themselves.
constexpr wchar_t kV3StreamEffect[] = L"{322AE9EA-67F6-4323-A9DB-626DEE09C0A3}";
constexpr wchar_t kV3ModeEffect[] = L"{A66AE0A6-7DA0-42FA-97CF-2A81EDE54689}";
constexpr wchar_t kApo4StreamEffect[] = L"{40BC2807-CBC5-4CF2-A654-AD52B395E6B1}";
constexpr wchar_t kApo4ModeEffect[] = L"{776C9858-8E0B-4984-BAF6-D45F057640EB}";
constexpr wchar_t kApo4EndpointEffect[] = L"{EDD53CC9-7053-4A40-83FA-01357E72AB88}";
constexpr wchar_t kApo4CaptureStreamEffect[] = L"{41E9D728-A8CB-4453-AACD-032DB6ACA384}";

// The list is filled once at module initialisation and read from notification threads
// afterwards; the lock keeps a late first fill from racing a reader.
std::mutex g_knownLock;
std::vector<ApoDescriptor> g_knownApos;

ApoDescriptor MakeDescriptor(const wchar_t* name, int32_t variantIndex,
                             const std::array<const wchar_t*, kApoClassIdCount>& classIds)
{
    ApoDescriptor d;
    d.vendor = L"Quellan";
    d.name = name;
    for (int i = 0; i < kApoClassIdCount; ++i)
        d.classIds[i] = classIds[i];
    d.variantIndex = variantIndex;
    return d;
}

bool IsRegistered(const std::wstring& classId)
{
    std::wstring path = kApoRegistryPrefix + classId;
    Common::UniqueHkey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, key.Put()) == ERROR_SUCCESS;
}

} // namespace

void APOResolver::InitKnownAPOs()
{
    std::lock_guard<std::mutex> lock(g_knownLock);
    if (!g_knownApos.empty())
        return;
    std::vector<ApoDescriptor> list;
    list.push_back(MakeDescriptor(L"QuellanV3", 0,
                                  {kV3StreamEffect, kV3ModeEffect, kNoApoClassId, kV3StreamEffect, kV3ModeEffect,
                                   kNoApoClassId, kNoApoClassId, kNoApoClassId}));
    list.push_back(MakeDescriptor(L"QuellanAPO4", 1,
                                  {kApo4StreamEffect, kApo4ModeEffect, kApo4EndpointEffect,
                                   kApo4CaptureStreamEffect, kNoApoClassId, kNoApoClassId, kApo4StreamEffect,
                                   kApo4ModeEffect}));
    g_knownApos = std::move(list);
}

std::vector<ApoDescriptor> APOResolver::KnownAPOs()
{
    std::lock_guard<std::mutex> lock(g_knownLock);
    return g_knownApos;
}

int APOResolver::GetInstalledAPOs(std::map<int32_t, ApoDescriptor>& installed)
{
    static constexpr char kFunction[] = "APOUtils::APOResolver::GetInstalledAPOs";
    try {
        for (const ApoDescriptor& apo : KnownAPOs()) {
            const std::wstring& probe = apo.classIds[kRenderStreamEffect];
            if (!probe.empty() && IsRegistered(probe))
                installed[apo.variantIndex] = apo;
        }
    } catch (const std::bad_alloc&) {
        return Common::ReportError(kFunction, Common::OutOfMemory, nullptr);
    }
    if (installed.empty())
        return Common::ReportError(kFunction, Common::ThirdPartyError, L"No APO available");
    return Common::NoError;
}

int APOResolver::GetSystemAPO(ApoDescriptor& out)
{
    static constexpr char kFunction[] = "APOUtils::APOResolver::GetSystemAPO";
    try {
        std::map<int32_t, ApoDescriptor> installed;
        int rc = GetInstalledAPOs(installed);
        if (rc != Common::NoError)
            return rc;
        for (int32_t preferred : {1, 0}) {
            auto it = installed.find(preferred);
            if (it != installed.end()) {
                ApoDescriptor chosen = it->second;  // a failed copy leaves out as it was
                out = std::move(chosen);
                return Common::NoError;
            }
        }
    } catch (const std::bad_alloc&) {
        return Common::ReportError(kFunction, Common::OutOfMemory, nullptr);
    }
    return Common::ReportError(kFunction, Common::ThirdPartyError, L"No known APO available");
}

} // namespace APOUtils
