#pragma once

#include <windows.h>

#include <cstddef>

namespace Common {

// Security attributes of a kernel object built from one access mask per well-known
// trustee: interactive users, built-in administrators, local service, local system and
// all application packages. A mask with the bit 8 set grants everything, 1 reads, 2
// writes, 3 both, 0 gives no entry and any other value an entry with no rights.
// A failed construction is reported once and leaves Get() null, with which the platform
// applies its default security. Not copyable: it owns the descriptor.
class CSecurityAttributes {
public:
    CSecurityAttributes(int iu, int ba, int ls, int sy, int ac);
    ~CSecurityAttributes();
    CSecurityAttributes(const CSecurityAttributes&) = delete;
    CSecurityAttributes& operator=(const CSecurityAttributes&) = delete;

    // The record to hand to the platform, or null when no descriptor was made.
    SECURITY_ATTRIBUTES* Get() const { return m_pointer; }

private:
    SECURITY_ATTRIBUTES m_attributes;
    SECURITY_ATTRIBUTES* m_pointer;
};

// The descriptor text the constructor converts: "D:" and one "(A;OICI;rights;;;trustee)"
// entry per trustee whose mask asks for one, in the order IU, BA, LS, SY, AC; the AC
// entry only when appPackages is true. buffer holds count characters (256 in the
// constructor); returns false when the text does not fit.
bool FormatSecurityDescriptorText(int iu, int ba, int ls, int sy, int ac, bool appPackages, wchar_t* buffer,
                                  size_t count);

} // namespace Common
