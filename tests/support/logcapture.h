#pragma once

#include "common/log.h"

#include <string>
#include <vector>

namespace RzTest {

// Installs itself as the log listener (and, when asked, a log level) for its lifetime and
// records every text the writers pass; restores the previous listener and level after.
// The reporter's lines arrive here as level-1 texts.
class LogCapture : public Common::ILogListener {
public:
    struct Entry {
        std::wstring text;  // narrow texts are widened byte by byte
        std::string category;
        bool wide;
    };

    explicit LogCapture(int level = -1);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const;
    std::vector<std::wstring> Texts() const;
    // Texts that contain the given part.
    std::vector<std::wstring> TextsContaining(const std::wstring& part) const;
    void Clear();

    void OnLogW(const wchar_t* text, const char* category) override;
    void OnLogA(const char* text, const char* category) override;

private:
    Common::ILogListener* m_previous;
    int m_previousLevel;
    bool m_setLevel;
    std::vector<Entry> m_entries;  // guarded by the global lock
};

} // namespace RzTest
