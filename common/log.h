#pragma once

#include <cstdio>

namespace Common {

// Receives every text that the writers pass, with its category, under the global lock.
class ILogListener {
public:
    virtual void Reserved() {}  // never called by the writers
    virtual void OnLogW(const wchar_t* text, const char* category) = 0;
    virtual void OnLogA(const char* text, const char* category) = 0;

protected:
    ~ILogListener() = default;
};

// The process-wide log configuration, created on first use. By default level 2, no log
// file, no listener: levels 1 and 2 reach the debugger output, 3 and 4 are dropped.
// Change it only while holding the global lock (the setters below take it).
class LogConfig {
public:
    int Level() const { return m_level; }
    std::FILE* File() const { return m_file; }
    ILogListener* Listener() const { return m_listener; }

    void SetLevel(int level);
    // The configuration takes the stream; a previous one is closed with the teardown lines.
    void SetLogFile(std::FILE* file);
    // Writes the teardown lines to the open log file, if any, then closes and forgets it.
    void CloseLogFile();
    // Returns the listener that was set before.
    ILogListener* SetListener(ILogListener* listener);

    // Next value of the process-wide line counter shared by both writers.
    int TakeLineNumber() { return m_lineCounter++; }

    LogConfig();
    ~LogConfig();
    LogConfig(const LogConfig&) = delete;
    LogConfig& operator=(const LogConfig&) = delete;

private:
    int m_level = 2;
    std::FILE* m_file = nullptr;
    ILogListener* m_listener = nullptr;
    int m_lineCounter = 0;
};

LogConfig& GetLogConfig();

// Log writers: "%s" in the wide format takes a wide text, "%S" a narrow one (and the
// reverse in the narrow format). Texts are cut at 2047 characters. Never fail, never
// allocate; safe from any thread.
void LogA(int level, const char* category, const char* format, ...);
void LogW(int level, const char* category, const wchar_t* format, ...);

} // namespace Common
