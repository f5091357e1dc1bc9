// Opens the named event given as the only argument and signals it, as the companion app
// does from its own process. Exit code: 0 signalled, 1 no such event, 2 signal failed,
// 3 bad usage.
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 3;
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (event == nullptr)
        return 1;
    const BOOL signalled = SetEvent(event);
    CloseHandle(event);
    return signalled ? 0 : 2;
}
