#pragma once

#include "audio/vendordetection/vendorfeatures.h"

#include <span>

namespace VendorDetection {

// One built-in list of OEM hardware ids and the vendor code it gives. The ids are
// separated by "|", in some lists with blanks around it; each is a PCI subsystem id as an
// HD Audio hardware id writes it ("SUBSYS_" and eight hexadecimal digits) or a USB vendor
// and product id ("VID_xxxx&PID_xxxx"), upper case, without regular-expression syntax.
struct OemHardwareIdList {
    VendorCode vendorCode;
    const wchar_t* ids;
};

// The eight lists in the order in which they are tried.
std::span<const OemHardwareIdList> OemHardwareIdLists();

} // namespace VendorDetection
