/*
 * Reads the wall clock and converts between epoch seconds and calendar time with POSIX calls.
 */
#include "platform/Clock.h"

#include <ctime>
#include <limits>

namespace tessel::platform {

WallClockTime CurrentWallClockTime()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Milliseconds are truncated: 999999999 nanoseconds give 999.
    return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int32_t>(now.tv_nsec / 1000000)};
}

bool ToLocalCalendar(std::int64_t seconds, std::tm& calendar)
{
    // A value the platform's time_t cannot hold is refused rather than cut.
    if (seconds > std::numeric_limits<time_t>::max() || seconds < std::numeric_limits<time_t>::min()) {
        return false;
    }
    const time_t value = static_cast<time_t>(seconds);
    return ::localtime_r(&value, &calendar) != nullptr;
}

std::int64_t UtcCalendarToSeconds(std::tm calendar)
{
    const time_t result = ::timegm(&calendar);
    return result == static_cast<time_t>(-1) ? -1 : static_cast<std::int64_t>(result);
}

}  // namespace tessel::platform
