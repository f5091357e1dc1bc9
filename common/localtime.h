#pragma once

namespace Common {

// Broken-down local time in the runtime's field order, the year as the full year,
// and the asctime text of the same moment without its line feed.
struct LocalTimeRecord {
    int seconds;
    int minutes;
    int hours;
    int dayOfMonth;
    int month;     // 0 to 11
    int year;      // full year
    int dayOfWeek;
    int dayOfYear;
    int isDst;
    wchar_t text[25];
};

void GetLocalTime(LocalTimeRecord& out);

} // namespace Common
