#include "platform/Clock.h"

#include <mutex>
#include <time.h>

#include "platform/windows/WindowsApi.h"

namespace tessel::platform {

namespace {

// FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
constexpr std::int64_t kFileTimeTicksPerSecond = 10000000;
constexpr std::int64_t kFileTimeTicksPerMillisecond = 10000;
constexpr std::int64_t kFileTimeOf1970 = 116444736000000000;

// The C runtime reads the time zone (the TZ variable of its own environment,
// else the system's setting) on its first calendar call only; this makes
// that first reading explicit. A later change of TZ takes effect when the
// caller calls _tzset, as tzset is called on POSIX. Calling _tzset on every
// conversion is avoided on purpose: it rewrites the runtime's time-zone
// globals while other threads may be reading them.
void ReadTimeZoneOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { ::_tzset(); });
}

}  // namespace

WallClockTime CurrentWallClockTime()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
        kFileTimeOf1970;
    std::int64_t seconds = ticks / kFileTimeTicksPerSecond;
    std::int64_t remainder = ticks % kFileTimeTicksPerSecond;
    if (remainder < 0) {  // a clock set before 1970
        --seconds;
        remainder += kFileTimeTicksPerSecond;
    }
    return {seconds, static_cast<std::int32_t>(remainder / kFileTimeTicksPerMillisecond)};
}

bool ToLocalCalendar(std::int64_t seconds, std::tm& calendar)
{
    ReadTimeZoneOnce();
    const __time64_t value = seconds;
    return ::_localtime64_s(&calendar, &value) == 0;
}

std::int64_t UtcCalendarToSeconds(std::tm calendar)
{
    const __time64_t result = ::_mkgmtime64(&calendar);
    return result == static_cast<__time64_t>(-1) ? -1 : static_cast<std::int64_t>(result);
}

}  // namespace tessel::platform
