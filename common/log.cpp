#include "common/log.h"

#include "common/debugoutput.h"
#include "common/format.h"
#include "common/globallock.h"
#include "common/localtime.h"

#include <cstdarg>
#include <cwchar>

namespace Common {
namespace {

constexpr size_t kLogTextSize = 2048;
char g_logTextA[kLogTextSize];
wchar_t g_logTextW[kLogTextSize];
wchar_t g_fileLine[kLogTextSize + 32];

void WriteFileLineW(LogConfig& config, const wchar_t* text)
{
    CGlobalLock lock;
    if (config.Level() == 0 || config.File() == nullptr)
        return;
    LocalTimeRecord now;
    GetLocalTime(now);
    int n = config.TakeLineNumber();
    FormatBounded(g_fileLine, sizeof(g_fileLine) / sizeof(g_fileLine[0]), L"%08d\t%02d:%02d:%02d\t%s\n", n,
                  now.hours, now.minutes, now.seconds, text);
    std::fputws(g_fileLine, config.File());
    std::fflush(config.File());
}

void WriteFileLineA(LogConfig& config, const char* text)
{
    CGlobalLock lock;
    if (config.Level() == 0 || config.File() == nullptr)
        return;
    LocalTimeRecord now;
    GetLocalTime(now);
    int n = config.TakeLineNumber();
    static char line[kLogTextSize + 32];
    FormatBoundedA(line, sizeof(line), "%08d\t%02d:%02d:%02d\t%s\n", n, now.hours, now.minutes, now.seconds, text);
    std::fputs(line, config.File());
    std::fflush(config.File());
}

} // namespace

LogConfig::LogConfig()
{
    // The global lock exists before the configuration, so it is deleted after the
    // configuration's teardown at unload.
    CGlobalLock lock;
}

LogConfig::~LogConfig()
{
    CloseLogFile();
}

void LogConfig::SetLevel(int level)
{
    CGlobalLock lock;
    m_level = level;
}

void LogConfig::SetLogFile(std::FILE* file)
{
    CGlobalLock lock;
    if (m_file != nullptr && m_file != file)
        CloseLogFile();
    m_file = file;
}

void LogConfig::CloseLogFile()
{
    CGlobalLock lock;
    if (m_file == nullptr)
        return;
    LocalTimeRecord now;
    GetLocalTime(now);
    for (int i = 0; i < 80; ++i)
        std::fputc('-', m_file);
    std::fputc('\n', m_file);
    wchar_t line[64];
    FormatBounded(line, 64, L"Log stopped %s\n", now.text);
    std::fputws(line, m_file);
    std::fflush(m_file);
    std::fclose(m_file);
    m_file = nullptr;
}

ILogListener* LogConfig::SetListener(ILogListener* listener)
{
    CGlobalLock lock;
    ILogListener* previous = m_listener;
    m_listener = listener;
    return previous;
}

LogConfig& GetLogConfig()
{
    static LogConfig config;
    return config;
}

void LogW(int level, const char* category, const wchar_t* format, ...)
{
    CGlobalLock lock;
    LogConfig& config = GetLogConfig();
    if (config.Level() < level || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    FormatBoundedV(g_logTextW, kLogTextSize, format, args);
    va_end(args);
    if (config.Level() != 0)
        DebugOutputW(g_logTextW);
    WriteFileLineW(config, g_logTextW);
    if (ILogListener* listener = config.Listener())
        listener->OnLogW(g_logTextW, category);
}

void LogA(int level, const char* category, const char* format, ...)
{
    CGlobalLock lock;
    LogConfig& config = GetLogConfig();
    if (config.Level() < level || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    FormatBoundedVA(g_logTextA, kLogTextSize, format, args);
    va_end(args);
    if (config.Level() != 0)
        DebugOutputA(g_logTextA);
    WriteFileLineA(config, g_logTextA);
    if (ILogListener* listener = config.Listener())
        listener->OnLogA(g_logTextA, category);
}

} // namespace Common
