#pragma once

#include "tests/productinfo/testtree.h"

#include <string>

namespace RzTest {

// The doubles that the build places in "doubles" beside this program.
inline std::wstring Double(const wchar_t* name)
{
    return BesideProgram(std::wstring(L"doubles\\") + name);
}
inline std::wstring ProbeLibrary() { return Double(L"rzpiprobe.dll"); }
inline std::wstring PlainProductInfo() { return Double(L"ProductInfo-plain.dll"); }
inline std::wstring ProductInfoWithoutExport() { return Double(L"ProductInfo-noexport.dll"); }
inline std::wstring ProductInfoNeedingDependency() { return Double(L"ProductInfo-needsdep.dll"); }
inline std::wstring ProductInfoDependency() { return Double(L"productinfodep.dll"); }

} // namespace RzTest
