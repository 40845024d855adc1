#include "database/TimeConversion.h"

#include <ctime>

#include "platform/Clock.h"

namespace tessel {

std::string FormatLocalTime(Time time)
{
    if (time < 0) {
        return std::string();
    }
    std::tm local {};
    if (!platform::ToLocalCalendar(time, local)) {
        return std::string();
    }
    // "%Y-%m-%d %H:%M:%S" written by hand: this runs for every fetched row.
    const int year = local.tm_year + 1900;
    if (year < 0 || year > 9999) {
        char text[128];
        const std::size_t length = std::strftime(text, sizeof text - 1, "%Y-%m-%d %H:%M:%S", &local);
        return length == 0 ? std::string() : std::string(text, length);
    }
    char text[19];
    const auto put = [&text](std::size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, local.tm_mon + 1, 2);
    text[7] = '-';
    put(8, local.tm_mday, 2);
    text[10] = ' ';
    put(11, local.tm_hour, 2);
    text[13] = ':';
    put(14, local.tm_min, 2);
    text[16] = ':';
    put(17, local.tm_sec, 2);
    return std::string(text, sizeof text);
}

Time TimestampToTime(const SQL_TIMESTAMP_STRUCT& timestamp, bool localTimes)
{
    std::tm calendar {};
    calendar.tm_sec = timestamp.second;
    calendar.tm_min = timestamp.minute;
    calendar.tm_hour = timestamp.hour;
    calendar.tm_mday = timestamp.day;
    calendar.tm_mon = timestamp.month - 1;
    calendar.tm_year = timestamp.year - 1900;
    calendar.tm_wday = 0;
    calendar.tm_yday = 0;
    calendar.tm_isdst = -1;  // the system's rules decide for that date
    return localTimes ? platform::LocalCalendarToSeconds(calendar) : platform::UtcCalendarToSeconds(calendar);
}

}  // namespace tessel
