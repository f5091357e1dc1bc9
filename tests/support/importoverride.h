#pragma once

#include <windows.h>

#include <cstring>

namespace RzTest {

// For its lifetime, sends the test program's calls of one imported function to a
// replacement: the entry of the program's own import table is swapped. Code linked into
// the program, the libraries under test among it, calls through that table; calls from
// other modules are not affected. A way to make a system call fail that no argument can
// make fail. Given a loaded module, its import table is swapped instead: a way to see
// what a library calls.
class ImportOverride {
public:
    ImportOverride(const char* library, const char* function, void* replacement)
        : ImportOverride(GetModuleHandleW(nullptr), library, function, replacement)
    {
    }
    ImportOverride(HMODULE module, const char* library, const char* function, void* replacement)
    {
        m_slot = FindSlot(module, library, function);
        if (m_slot == nullptr)
            return;
        m_original = *m_slot;
        Write(replacement);
    }
    ~ImportOverride()
    {
        if (m_slot != nullptr)
            Write(m_original);
    }
    ImportOverride(const ImportOverride&) = delete;
    ImportOverride& operator=(const ImportOverride&) = delete;

    bool Applied() const { return m_slot != nullptr; }

private:
    static void** FindSlot(HMODULE module, const char* library, const char* function)
    {
        auto* base = reinterpret_cast<BYTE*>(module);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0)
            return nullptr;
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0;
             ++d) {
            if (_stricmp(reinterpret_cast<const char*>(base + d->Name), library) != 0 || d->OriginalFirstThunk == 0)
                continue;
            auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                    return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
        return nullptr;
    }

    void Write(void* value)
    {
        DWORD protection = 0;
        VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &protection);
        *m_slot = value;
        VirtualProtect(m_slot, sizeof(void*), protection, &protection);
    }

    void** m_slot = nullptr;
    void* m_original = nullptr;
};

} // namespace RzTest
