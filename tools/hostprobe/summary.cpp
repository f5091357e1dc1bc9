#include "tools/hostprobe/summary.h"

#include "common/propvariant.h"
#include "common/uniqueresource.h"
#include "tools/hostprobe/output.h"
#include "tools/hostprobe/policyconfigadapter.h"

#include <shlobj.h>

#include <map>
#include <string>

namespace HostProbe {
namespace {

std::wstring DataFolder()
{
    PWSTR programData = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData)))
        folder = std::wstring(programData) + L"\\Quellan\\";
    CoTaskMemFree(programData);
    return folder;
}

void PrintListFile(const std::wstring& path)
{
    Common::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            Say("%s: not written", Utf8(path.c_str()).c_str());
        else
            Say("%s: cannot be read (error %lu)", Utf8(path.c_str()).c_str(), static_cast<unsigned long>(error));
        return;
    }
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    Say("%s:%s", Utf8(path.c_str()).c_str(), bytes.empty() ? " empty" : "");
    for (const std::string& line : SplitLines(bytes))
        Say("  %s", line.c_str());
}

} // namespace

void PrintListFiles()
{
    const std::wstring folder = DataFolder();
    for (const wchar_t* name : {L"capture.txt", L"render.txt"})
        PrintListFile(folder + name);
}

void PrintValuesSet(const std::vector<Endpoint>& endpoints)
{
    const std::vector<PolicyWrite> writes = PolicyWrites();
    for (const Endpoint& e : endpoints) {
        // The last write of each key; keys in the order first written.
        std::vector<std::pair<bool, PROPERTYKEY>> order;
        std::map<std::wstring, const PolicyWrite*> last;
        for (const PolicyWrite& w : writes) {
            if (w.endpointId != e.id)
                continue;
            const std::wstring name = (w.effects ? L"fx " : L"device ") + KeyText(w.key);
            if (last.find(name) == last.end())
                order.emplace_back(w.effects, w.key);
            last[name] = &w;
        }
        Say("values the module set on \"%s\":%s", Utf8(e.name.c_str()).c_str(), order.empty() ? " none" : "");
        for (const auto& [effects, key] : order) {
            const PolicyWrite& w = *last[(effects ? L"fx " : L"device ") + KeyText(key)];
            Common::UniquePropVariant stored;
            const HRESULT hr = ReadEndpointValue(e.id.c_str(), effects, key, stored.Put());
            Say("  %s %s = %s%s", effects ? "effects" : "device ", Utf8(KeyText(key).c_str()).c_str(),
                Utf8(w.value.c_str()).c_str(),
                FAILED(w.result) ? " (refused by Wine's store)"
                : SUCCEEDED(hr)  ? (" (stored: " + Utf8(ValueText(stored.Get()).c_str()) + ")").c_str()
                                 : "");
        }
    }
}

} // namespace HostProbe
