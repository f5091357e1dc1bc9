#include "common/securityattributes.h"

#include "common/format.h"
#include "common/osversion.h"
#include "common/report.h"

#include <sddl.h>

namespace Common {
namespace {

constexpr size_t kEntrySize = 32;
constexpr size_t kTextSize = 256;

// Null when the mask asks for no entry.
const wchar_t* RightsText(int mask)
{
    if ((mask & 8) != 0)
        return L"GA";
    switch (mask) {
    case 0: return nullptr;
    case 1: return L"GR";
    case 2: return L"GW";
    case 3: return L"GRGW";
    default: return L"";
    }
}

void FormatEntry(wchar_t (&entry)[kEntrySize], int mask, const wchar_t* trustee)
{
    entry[0] = L'\0';
    if (const wchar_t* rights = RightsText(mask))
        FormatBounded(entry, kEntrySize, L"(A;OICI;%s;;;%s)", rights, trustee);
}

// Whether the platform knows the identifier of all application packages (S-1-15-2-1).
bool AppPackagesSidIsValid()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_APP_PACKAGE_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, SECURITY_BUILTIN_APP_PACKAGE_RID_COUNT, SECURITY_APP_PACKAGE_BASE_RID,
                                  SECURITY_BUILTIN_PACKAGE_ANY_PACKAGE, 0, 0, 0, 0, 0, 0, &sid))
        return false;
    const bool valid = IsValidSid(sid) != FALSE;
    FreeSid(sid);
    return valid;
}

} // namespace

bool FormatSecurityDescriptorText(int iu, int ba, int ls, int sy, int ac, bool appPackages, wchar_t* buffer,
                                  size_t count)
{
    wchar_t entries[5][kEntrySize];
    FormatEntry(entries[0], iu, L"IU");
    FormatEntry(entries[1], ba, L"BA");
    FormatEntry(entries[2], ls, L"LS");
    FormatEntry(entries[3], sy, L"SY");
    FormatEntry(entries[4], appPackages ? ac : 0, L"AC");
    return FormatBounded(buffer, count, L"D:%s%s%s%s%s", entries[0], entries[1], entries[2], entries[3],
                         entries[4]) >= 0;
}

CSecurityAttributes::CSecurityAttributes(int iu, int ba, int ls, int sy, int ac)
    : m_attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE}, m_pointer(nullptr)
{
    const bool appPackages = ac != 0 && AppPackagesSidIsValid() && !IsWindows7();
    wchar_t text[kTextSize];
    FormatSecurityDescriptorText(iu, ba, ls, sy, ac, appPackages, text, kTextSize);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr)) {
        ReportError("Common::CSecurityAttributes::CSecurityAttributes", SystemError, nullptr);
        return;
    }
    m_attributes.lpSecurityDescriptor = descriptor;
    m_pointer = &m_attributes;
}

CSecurityAttributes::~CSecurityAttributes()
{
    if (m_attributes.lpSecurityDescriptor != nullptr)
        LocalFree(m_attributes.lpSecurityDescriptor);
}

} // namespace Common
