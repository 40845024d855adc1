#include "database/TimeConversion.h"

#include <algorithm>
#include <ctime>

#include "platform/Clock.h"

namespace tessel {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = FloorDivide(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// A calendar time read as if it were UTC, fields out of their range carried
// over as the C runtime does (minute 67 is the next hour, minute 7).
// Computed here rather than by the runtime, which on Windows refuses
// results before 1970.
std::int64_t WallClockSeconds(const std::tm& calendar)
{
    const std::int64_t months = static_cast<std::int64_t>(calendar.tm_year) * 12 + calendar.tm_mon;
    const std::int64_t year = FloorDivide(months, 12) + 1900;
    const std::int64_t month = months - FloorDivide(months, 12) * 12 + 1;
    const std::int64_t days = DaysFromCivil(year, month, 1) + calendar.tm_mday - 1;
    return days * kSecondsPerDay + static_cast<std::int64_t>(calendar.tm_hour) * 3600 +
           static_cast<std::int64_t>(calendar.tm_min) * 60 + calendar.tm_sec;
}

bool LocalCalendarAt(Time time, std::tm& local)
{
    return time >= 0 && time <= kLatestLocalTime && platform::ToLocalCalendar(time, local);
}

// Local time minus UTC at `time`, daylight saving included.
bool LocalOffsetAt(Time time, std::int64_t& offset)
{
    std::tm local {};
    if (!LocalCalendarAt(time, local)) {
        return false;
    }
    offset = WallClockSeconds(local) - time;
    return true;
}

// The time whose local wall clock shows `wall` (seconds of the calendar
// read as UTC): of the times a day either side that show it, the earliest;
// where none does (the skipped hour), the offset of the day before.
Time LocalWallClockToTime(std::int64_t wall)
{
    // Mostly the zone keeps one offset over the three days: one candidate.
    std::int64_t before = 0;
    std::int64_t after = 0;
    std::int64_t there = 0;
    if (LocalOffsetAt(wall - kSecondsPerDay, before) && LocalOffsetAt(wall + kSecondsPerDay, after) &&
        before == after && LocalOffsetAt(wall - before, there) && there == before) {
        return wall - before;
    }
    Time earliest = kNoTime;
    std::int64_t fallback = 0;
    bool haveFallback = false;
    for (const std::int64_t probe : {wall - kSecondsPerDay, wall, wall + kSecondsPerDay}) {
        std::int64_t offset = 0;
        if (!LocalOffsetAt(probe, offset) || (haveFallback && offset == fallback)) {
            continue;  // no offset, or the one already tried
        }
        if (!haveFallback) {
            fallback = offset;
            haveFallback = true;
        }
        const Time candidate = wall - offset;
        std::int64_t offsetThere = 0;
        if (LocalOffsetAt(candidate, offsetThere) && offsetThere == offset &&
            (earliest == kNoTime || candidate < earliest)) {
            earliest = candidate;
        }
    }
    if (earliest != kNoTime || !haveFallback) {
        return earliest;
    }
    const Time shifted = wall - fallback;
    return shifted >= 0 && shifted <= kLatestLocalTime ? shifted : kNoTime;
}

// For a time whose text reads as an earlier time (the second pass of a
// repeated hour): the first second of that second pass, when the offset of
// `time` took effect, and the size of the step back.
bool FindRepeatStart(Time time, Time& changeAt, std::int64_t& stepBack)
{
    std::tm local {};
    if (!LocalCalendarAt(time, local)) {
        return false;
    }
    const std::int64_t wall = WallClockSeconds(local);
    const Time read = LocalWallClockToTime(wall);
    if (read == kNoTime || read >= time) {
        return false;
    }
    const std::int64_t offsetAfter = wall - time;
    Time before = read;  // shows the offset in force before the change
    Time after = time;
    while (after - before > 1) {
        const Time middle = before + (after - before) / 2;
        std::int64_t offset = 0;
        if (LocalOffsetAt(middle, offset) && offset == offsetAfter) {
            after = middle;
        } else {
            before = middle;
        }
    }
    std::int64_t offsetBefore = 0;
    if (!LocalOffsetAt(before, offsetBefore) || offsetBefore <= offsetAfter) {
        return false;
    }
    changeAt = after;
    stepBack = offsetBefore - offsetAfter;
    return true;
}

}  // namespace

std::string FormatLocalTime(Time time)
{
    std::tm local {};
    if (!LocalCalendarAt(time, local)) {
        return std::string();
    }
    // "%Y-%m-%d %H:%M:%S" written by hand: this runs for every fetched row.
    // The range of times keeps the year within four digits.
    char text[19];
    const auto put = [&text](std::size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, local.tm_year + 1900, 4);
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
    const std::int64_t wall = WallClockSeconds(calendar);
    if (localTimes) {
        return LocalWallClockToTime(wall);
    }
    return wall >= 0 && wall <= kLatestLocalTime ? wall : kNoTime;
}

std::string LatestLocalTextAtOrBefore(Time time)
{
    time = std::min(time, kLatestLocalTime);
    Time changeAt = 0;
    std::int64_t stepBack = 0;
    return FormatLocalTime(FindRepeatStart(time, changeAt, stepBack) ? changeAt - 1 : time);
}

std::string EarliestLocalTextAtOrAfter(Time time)
{
    Time changeAt = 0;
    std::int64_t stepBack = 0;
    return FormatLocalTime(FindRepeatStart(time, changeAt, stepBack) ? changeAt + stepBack : time);
}

}  // namespace tessel
