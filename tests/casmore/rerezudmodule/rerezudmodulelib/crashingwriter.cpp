// A writer of the store that ends its process at a chosen point of its write, as a crash
// or a kill would: nothing after that point runs, neither the store's clean-up nor any
// destructor. Usage: crashingwriter FOLDER FILE POINT LINE...   The lines go to FILE of
// FOLDER (ending with a backslash) in one AddLines. POINT: "write" ends it as its first
// write of a file begins, "half" once half the bytes of that write are written, "move" as
// it first moves a file onto another name. Exit code: kEndedAtPoint (77) when it ended at
// the point, 0 when the point never came, 250 for bad arguments, 251 when the point cannot
// be set up.
#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"
#include "tests/support/importoverride.h"

#include <windows.h>
#include <winternl.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kEndedAtPoint = 77;

template <class Function>
Function* Real(const wchar_t* library, const char* name)
{
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(library), name)));
}

BOOL WINAPI EndAtWrite(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)
{
    TerminateProcess(GetCurrentProcess(), kEndedAtPoint);
    return FALSE;
}

BOOL WINAPI EndHalfWay(HANDLE file, LPCVOID data, DWORD size, LPDWORD, LPOVERLAPPED)
{
    DWORD written = 0;
    Real<decltype(WriteFile)>(L"kernel32.dll", "WriteFile")(file, data, size / 2, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), kEndedAtPoint);
    return FALSE;
}

NTSTATUS NTAPI EndAtMove(HANDLE file, PIO_STATUS_BLOCK io, PVOID information, ULONG length,
                         FILE_INFORMATION_CLASS kind)
{
    if (kind == static_cast<FILE_INFORMATION_CLASS>(10))
        TerminateProcess(GetCurrentProcess(), kEndedAtPoint);
    return Real<decltype(NtSetInformationFile)>(L"ntdll.dll", "NtSetInformationFile")(file, io, information, length,
                                                                                       kind);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 5)
        return 250;
    const std::wstring point = argv[3];
    std::vector<std::wstring> lines(argv + 4, argv + argc);
    CTextFileStore store(argv[1]);
    const bool moves = point == L"move";
    if (!moves && point != L"write" && point != L"half")
        return 250;
    const RzTest::ImportOverride end(moves ? "ntdll.dll" : "kernel32.dll",
                                     moves ? "NtSetInformationFile" : "WriteFile",
                                     moves ? reinterpret_cast<void*>(&EndAtMove)
                                     : point == L"write" ? reinterpret_cast<void*>(&EndAtWrite)
                                                         : reinterpret_cast<void*>(&EndHalfWay));
    if (!end.Applied())
        return 251;
    store.AddLines(lines, argv[2]);
    return 0;
}
