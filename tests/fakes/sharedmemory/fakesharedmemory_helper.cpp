#include "tests/fakes/sharedmemory/fakesharedmemory.h"

namespace RzTest {

FakeSharedMemory::FakeSharedMemory(const std::wstring& path) : m_path(path)
{
    m_module = LoadLibraryW(path.c_str());
    if (m_module == nullptr)
        return;
    auto control = reinterpret_cast<FakeSharedMemoryControlFn>(
        reinterpret_cast<void*>(GetProcAddress(m_module, kFakeSharedMemoryControlExport)));
    m_message = reinterpret_cast<FakeSharedMemoryMessageFn>(
        reinterpret_cast<void*>(GetProcAddress(m_module, kFakeSharedMemoryMessageExport)));
    m_reset = reinterpret_cast<FakeSharedMemoryResetFn>(
        reinterpret_cast<void*>(GetProcAddress(m_module, kFakeSharedMemoryResetExport)));
    if (control != nullptr && m_message != nullptr && m_reset != nullptr)
        m_control = control();
}

FakeSharedMemory::~FakeSharedMemory()
{
    if (m_module != nullptr)
        FreeLibrary(m_module);
}

std::vector<FakeSharedMemory::Message> FakeSharedMemory::Messages() const
{
    std::vector<Message> messages;
    if (m_message == nullptr)
        return messages;
    for (size_t i = 0;; ++i) {
        char channel[256];
        uint32_t flags = 0;
        const size_t length = m_message(i, nullptr, 0, channel, sizeof(channel), &flags);
        if (length == SIZE_MAX)
            break;
        std::string data(length + 1, '\0');
        m_message(i, data.data(), data.size(), nullptr, 0, nullptr);
        data.resize(length);
        messages.push_back({channel, data, flags});
    }
    return messages;
}

std::vector<std::string> FakeSharedMemory::Data() const
{
    std::vector<std::string> data;
    for (const Message& m : Messages())
        data.push_back(m.data);
    return data;
}

void FakeSharedMemory::Reset()
{
    if (m_reset != nullptr)
        m_reset();
}

bool FakeSharedMemory::UnloadAndCheckGone()
{
    if (m_module != nullptr)
        FreeLibrary(m_module);
    m_module = nullptr;
    m_control = nullptr;
    m_message = nullptr;
    m_reset = nullptr;
    return GetModuleHandleW(m_path.c_str()) == nullptr;
}

} // namespace RzTest
