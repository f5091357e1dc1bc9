// Reads a list file over and over until told to stop, as another program of the product
// would, and checks that every read sees one whole version of it.
// Usage: listreader PATH EVENT-NAME VERSION...   Sets EVENT-NAME-ready after its first read
// and stops when EVENT-NAME is set. The one version "*" stands for any list: content that
// is not empty and ends with a line end. Exit code: number of bad reads (a file that
// cannot be opened, or content equal to none of the versions), 252 when it read nothing;
// prints "reads N bad M empty E unopened U".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 250;
    HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, argv[2]);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(argv[2]) + L"-ready").c_str());
    if (stop == nullptr || ready == nullptr)
        return 251;
    std::vector<std::string> versions;
    for (int i = 3; i < argc; ++i) {
        std::string bytes;
        for (const wchar_t* p = argv[i]; *p != L'\0'; ++p) {
            if (*p == L'|')
                bytes += "\r\n";
            else
                bytes.push_back(static_cast<char>(*p));
        }
        versions.push_back(bytes);
    }
    const bool anyList = versions.size() == 1 && versions[0] == "*";
    int reads = 0;
    int bad = 0;
    int empty = 0;
    int unopened = 0;
    while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) {
        HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "open failed: %lu\n", GetLastError());
            ++bad;
            ++unopened;
            continue;
        }
        std::string bytes;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0)
            bytes.append(chunk, got);
        CloseHandle(file);
        if (++reads == 1)
            SetEvent(ready);
        empty += bytes.empty() ? 1 : 0;
        bool whole = anyList && bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
        for (const auto& v : versions)
            whole = whole || v == bytes;
        if (!whole) {
            std::fprintf(stderr, "torn read: %s\n", bytes.c_str());
            ++bad;
        }
    }
    std::printf("reads %d bad %d empty %d unopened %d\n", reads, bad, empty, unopened);
    return reads == 0 ? 252 : bad;
}
