#pragma once

#include <string>

namespace RzTest {

// Writes the answers of the ProductInfo.dll double placed beside this test program (its
// ProductInfo.txt, see tests/fakes/productinfo/fakeproductinfo.cpp), replacing the old
// ones. The double reads them again on every lookup. Fails the test when it cannot.
void WriteProductInfoText(const std::wstring& text);

} // namespace RzTest
