#pragma once

#include <cstdint>
#include <ctime>

// Wall-clock and calendar calls that differ between platforms.
namespace tessel::platform {

struct WallClockTime {
    std::int64_t seconds;      // since 1970-01-01 00:00:00 UTC
    std::int32_t milliseconds; // 0..999
};

WallClockTime CurrentWallClockTime();

// Breaks seconds since 1970 into local calendar time (time zone and daylight
// saving of the machine). False when the time cannot be represented.
bool ToLocalCalendar(std::int64_t seconds, std::tm& calendar);

// Reads a calendar time as UTC and returns seconds since 1970; normalises
// out-of-range fields. -1 when the result cannot be represented.
std::int64_t UtcCalendarToSeconds(std::tm calendar);

}  // namespace tessel::platform
