#include <windows.h>

// Loading the library runs no module logic.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
