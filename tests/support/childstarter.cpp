// For the test of RzTest::StartProcess: "start" starts this program again as "sleep",
// which sleeps for ten minutes, and ends at once with that child's process id; "sleep"
// sleeps.
#include "tests/support/programfolder.h"

#include <string>

int wmain(int argc, wchar_t** argv)
{
    const std::wstring action = argc > 1 ? argv[1] : L"";
    if (action == L"sleep") {
        Sleep(600000);
        return 0;
    }
    if (action != L"start")
        return 0;
    const Common::UniqueHandle child = RzTest::StartProcess(L"\"" + std::wstring(argv[0]) + L"\" sleep");
    return child ? static_cast<int>(GetProcessId(child.Get())) : 0;
}
