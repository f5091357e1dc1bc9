#include "common/localtime.h"

#include "common/globallock.h"

#include <cstring>
#include <ctime>

namespace Common {

void GetLocalTime(LocalTimeRecord& out)
{
    std::time_t now = std::time(nullptr);
    std::tm copy{};
    {
        // localtime and asctime use the runtime's shared static results.
        CGlobalLock lock;
        if (const std::tm* t = std::localtime(&now))
            copy = *t;
    }
    out.seconds = copy.tm_sec;
    out.minutes = copy.tm_min;
    out.hours = copy.tm_hour;
    out.dayOfMonth = copy.tm_mday;
    out.month = copy.tm_mon;
    out.year = copy.tm_year;
    out.dayOfWeek = copy.tm_wday;
    out.dayOfYear = copy.tm_yday;
    out.isDst = copy.tm_isdst;
    {
        CGlobalLock lock;
        const char* text = std::asctime(&copy);
        size_t i = 0;
        for (; text != nullptr && i < 24 && text[i] != '\0' && text[i] != '\n'; ++i)
            out.text[i] = static_cast<unsigned char>(text[i]);
        out.text[i] = L'\0';
    }
    out.year += 1900;
}

} // namespace Common
