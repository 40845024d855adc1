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
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text - 1, "%Y-%m-%d %H:%M:%S", &local);
    return length == 0 ? std::string() : std::string(text, length);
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
