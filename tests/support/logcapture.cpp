#include "tests/support/logcapture.h"

#include "common/globallock.h"

namespace RzTest {

LogCapture::LogCapture(int level) : m_previousLevel(0), m_setLevel(level >= 0)
{
    Common::CGlobalLock lock;
    Common::LogConfig& config = Common::GetLogConfig();
    m_previousLevel = config.Level();
    if (m_setLevel)
        config.SetLevel(level);
    m_previous = config.SetListener(this);
}

LogCapture::~LogCapture()
{
    Common::CGlobalLock lock;
    Common::LogConfig& config = Common::GetLogConfig();
    config.SetListener(m_previous);
    if (m_setLevel)
        config.SetLevel(m_previousLevel);
}

std::vector<LogCapture::Entry> LogCapture::Entries() const
{
    Common::CGlobalLock lock;
    return m_entries;
}

std::vector<std::wstring> LogCapture::Texts() const
{
    Common::CGlobalLock lock;
    std::vector<std::wstring> texts;
    for (const Entry& e : m_entries)
        texts.push_back(e.text);
    return texts;
}

std::vector<std::wstring> LogCapture::TextsContaining(const std::wstring& part) const
{
    Common::CGlobalLock lock;
    std::vector<std::wstring> texts;
    for (const Entry& e : m_entries)
        if (e.text.find(part) != std::wstring::npos)
            texts.push_back(e.text);
    return texts;
}

void LogCapture::Clear()
{
    Common::CGlobalLock lock;
    m_entries.clear();
}

void LogCapture::OnLogW(const wchar_t* text, const char* category)
{
    m_entries.push_back({text ? text : L"", category ? category : "", true});
}

void LogCapture::OnLogA(const char* text, const char* category)
{
    std::wstring wide;
    for (const char* p = text; p && *p; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    m_entries.push_back({wide, category ? category : "", false});
}

} // namespace RzTest
