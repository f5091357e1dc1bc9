// Another process writing the same list as the test: waits for EVENT-NAME, then COUNT
// times adds the line W<ID>K<i>:speaker and updates it to W<ID>K<i>:null in render.txt of
// FOLDER (ending with a backslash). Its waits for the other writer's copy and for a
// refused move end only where a hang would: a writer descheduled for longer than the
// store's own waits must not lose an update. Usage: listwriter FOLDER ID COUNT EVENT-NAME.
// Exit code: the number of updates that answered false; 250 for bad arguments.
#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5)
        return 250;
    HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (start == nullptr || WaitForSingleObject(start, 30000) != WAIT_OBJECT_0)
        return 251;
    ListRetry retry;
    retry.copyWaitMs = 30000;
    retry.moveWaitMs = 30000;
    CTextFileStore store(argv[1], retry);
    const std::wstring prefix = L"W" + std::wstring(argv[2]) + L"K";
    const int count = _wtoi(argv[3]);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const std::wstring key = prefix + std::to_wstring(i);
        store.AddLine(key + L":speaker", L"render.txt");
        failed += store.UpdateLine(key + L":null", L"render.txt") ? 0 : 1;
    }
    std::printf("failed %d\n", failed);
    return failed;
}
