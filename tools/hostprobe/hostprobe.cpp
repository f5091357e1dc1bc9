// Loads a module library and prints its exported functions.
#include <windows.h>

#include <cstdio>

namespace {

void PrintExports(HMODULE module)
{
    auto base = reinterpret_cast<const BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0) {
        std::printf("exports: none\n");
        return;
    }
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::printf("exports: %lu\n", static_cast<unsigned long>(exports->NumberOfNames));
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        std::printf("  %s\n", reinterpret_cast<const char*>(base + names[i]));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: hostprobe <module library>\n");
        return 2;
    }
    HMODULE module = LoadLibraryW(argv[1]);
    if (module == nullptr) {
        std::fprintf(stderr, "LoadLibraryW failed: %lu\n", GetLastError());
        return 1;
    }
    std::printf("loaded %ls\n", argv[1]);
    PrintExports(module);
    FreeLibrary(module);
    std::printf("unloaded\n");
    return 0;
}
