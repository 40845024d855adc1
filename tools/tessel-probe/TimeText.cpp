/*
 * Converts between time text and seconds since 1970: ParseTime tries "now", then a run of digits,
 * then the calendar form ReadFields reads. With Z or an offset it converts through timegm, and
 * otherwise through mktime in the local zone. Both conversions normalise impossible fields, so
 * SameWallClock compares the result with what was read and refuses any change. ParseAdapterTime
 * narrows the result to the adapter's signed 32-bit range, FormatTime and UtcOffset go the other
 * way through localtime_r, and ParseInterval reads lengths such as 1h30m, with every refusal
 * thrown as UsageError.
 */
#include "TimeText.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <limits>

#include "ProbeError.h"

namespace tessel_probe {

namespace {

// Reads exactly `digits` decimal digits at `position`.
bool ReadNumber(const std::string& text, size_t& position, size_t digits, int& value)
{
    // Checked before any digit is read, so a short tail such as "2024-03-0" fails without reading
    // past the end; on any failure position is left unchanged, though value may be partly
    // overwritten.
    if (position + digits > text.size()) {
        return false;
    }
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = text[position + i];
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        // Example: "06" gives 0*10+0 = 0, then 0*10+6 = 6; callers here ask for two or four
        // digits, far below int overflow.
        value = value * 10 + (c - '0');
    }
    position += digits;
    return true;
}

// Consumes one character only when it matches and leaves position alone otherwise, which lets
// callers try alternatives such as 'T' then ' '.
bool Accept(const std::string& text, size_t& position, char expected)
{
    if (position < text.size() && text[position] == expected) {
        ++position;
        return true;
    }
    return false;
}

bool AllDigits(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Marked noreturn because every path throws, so ReadFields can go on after a check as if it had
// passed.
[[noreturn]] void Refuse(const std::string& text, const std::string& why)
{
    throw UsageError("time '" + text + "' " + why +
                     "; write local time as 2024-03-01T06:00:00 (or with Z or +01:00), a date, seconds since "
                     "1970, or now");
}

// The calendar fields and the offset of the text, when it has one.
struct TimeFields {
    // Value-initialised, so the fields ReadFields never sets, such as tm_wday and tm_isdst, start
    // at zero.
    std::tm calendar{};
    // Set for a trailing Z as well as for a numeric offset; Z leaves offsetSeconds at zero.
    bool hasOffset = false;
    long offsetSeconds = 0;
};

TimeFields ReadFields(const std::string& text)
{
    TimeFields fields;
    size_t position = 0;
    // Hour, minute and second stay zero for a bare date, which makes "2024-03-01" local midnight.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadNumber(text, position, 4, year) || !Accept(text, position, '-') ||
        !ReadNumber(text, position, 2, month) || !Accept(text, position, '-') || !ReadNumber(text, position, 2, day)) {
        Refuse(text, "is not a time");
    }
    if (position < text.size()) {
        if (!Accept(text, position, 'T') && !Accept(text, position, ' ')) {
            Refuse(text, "is not a time");
        }
        if (!ReadNumber(text, position, 2, hour) || !Accept(text, position, ':') ||
            !ReadNumber(text, position, 2, minute)) {
            Refuse(text, "is not a time");
        }
        // Seconds are optional, so "06:00" is accepted, but a colon must be followed by two
        // digits.
        if (Accept(text, position, ':') && !ReadNumber(text, position, 2, second)) {
            Refuse(text, "is not a time");
        }
        if (Accept(text, position, 'Z')) {
            fields.hasOffset = true;
        } else if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
            const int sign = text[position++] == '-' ? -1 : 1;
            int offsetHours = 0, offsetMinutes = 0;
            if (!ReadNumber(text, position, 2, offsetHours)) {
                Refuse(text, "has a bad UTC offset");
            }
            // The colon is optional and minutes default to zero, so "+01:00", "+0100" and "+01"
            // are all read.
            Accept(text, position, ':');
            if (position < text.size() && !ReadNumber(text, position, 2, offsetMinutes)) {
                Refuse(text, "has a bad UTC offset");
            }
            // Each part is limited on its own, so "+23:59" is the widest offset taken.
            if (offsetHours > 23 || offsetMinutes > 59) {
                Refuse(text, "has a bad UTC offset");
            }
            fields.hasOffset = true;
            // Example: "+05:30" gives 1 * (5*3600 + 30*60) = 19800 seconds east.
            fields.offsetSeconds = sign * (offsetHours * 3600L + offsetMinutes * 60L);
        }
        // Refuses trailing text such as fractional seconds or a second offset.
        if (position != text.size()) {
            Refuse(text, "is not a time");
        }
    }
    // Only coarse limits here: February 30 passes and is caught after conversion by SameWallClock.
    // No field can be negative, because only digits were read.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
        Refuse(text, "has a field out of range");
    }
    // std::tm counts years from 1900 and months from 0.
    fields.calendar.tm_year = year - 1900;
    fields.calendar.tm_mon = month - 1;
    fields.calendar.tm_mday = day;
    fields.calendar.tm_hour = hour;
    fields.calendar.tm_min = minute;
    fields.calendar.tm_sec = second;
    return fields;
}

// Compares only the six fields ReadFields fills; after timegm or mktime has normalised them, any
// difference means the text named no real moment.
bool SameWallClock(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

}  // namespace

std::int64_t ParseTime(const std::string& text, std::int64_t now)
{
    if (text == "now") {
        return now;
    }
    if (AllDigits(text)) {
        // Twelve digits at most keeps std::stoll far from overflow; longer counts are refused
        // before conversion.
        if (text.size() > 12) {
            Refuse(text, "is too far in the future");
        }
        return std::stoll(text);
    }
    const TimeFields fields = ReadFields(text);
    if (fields.hasOffset) {
        std::tm utc = fields.calendar;
        // timegm reads the fields as UTC, and subtracting the offset moves them to true UTC;
        // 06:00+01:00 gives the seconds of 05:00 UTC.
        const std::int64_t seconds = ::timegm(&utc) - fields.offsetSeconds;
        if (!SameWallClock(utc, fields.calendar)) {
            Refuse(text, "names a day the month does not have");
        }
        return seconds;
    }
    std::tm local = fields.calendar;
    // -1 lets mktime decide whether daylight saving applies on that date instead of assuming
    // either way.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (!SameWallClock(local, fields.calendar)) {
        // mktime moved the fields: a day the month lacks, or a local time
        // skipped when the clock went forward.
        Refuse(text, "does not exist in the local time zone");
    }
    return seconds;
}

std::int32_t ParseAdapterTime(const std::string& text, std::int64_t now)
{
    const std::int64_t seconds = ParseTime(text, now);
    // Together with the next check this keeps 0 through 2147483647, the range of the adapter's
    // signed 32-bit times.
    if (seconds < 0) {
        Refuse(text, "is before 1970, which the adapter cannot take");
    }
    if (seconds > std::numeric_limits<std::int32_t>::max()) {
        Refuse(text, "is after 2038-01-19 03:14:07 UTC, which the adapter cannot take");
    }
    return static_cast<std::int32_t>(seconds);
}

std::string FormatTime(std::int64_t seconds)
{
    const std::time_t clock = static_cast<std::time_t>(seconds);
    std::tm local{};
    // When the moment cannot be broken down in the local zone, the raw count is returned instead
    // of failing.
    if (::localtime_r(&clock, &local) == nullptr) {
        return std::to_string(seconds);
    }
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff is the offset in force at that moment, so a summer time prints its own offset.
    return std::string(text) + OffsetText(local.tm_gmtoff);
}

long UtcOffset(std::int64_t seconds)
{
    const std::time_t clock = static_cast<std::time_t>(seconds);
    std::tm local{};
    return ::localtime_r(&clock, &local) == nullptr ? 0 : local.tm_gmtoff;
}

std::string OffsetText(long offsetSeconds)
{
    // The sign is printed separately and the parts come from the magnitude: -12600 gives 3 hours
    // and 210 % 60 = 30 minutes, "-03:30".
    const long magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offsetSeconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
    return zone;
}

std::int32_t ParseInterval(const std::string& text)
{
    if (text.empty()) {
        throw UsageError("an interval must not be empty");
    }
    std::int64_t total = 0;
    size_t position = 0;
    while (position < text.size()) {
        size_t digitsEnd = position;
        while (digitsEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[digitsEnd]))) {
            ++digitsEnd;
        }
        // At most ten digits per part keeps both the number and number * 86400 well inside 64
        // bits.
        if (digitsEnd == position || digitsEnd - position > 10) {
            throw UsageError("interval '" + text + "' is not a length such as 90, 90s, 15m, 2h, 1d or 1h30m");
        }
        const std::int64_t number = std::stoll(text.substr(position, digitsEnd - position));
        std::int64_t unit = 1;
        position = digitsEnd;
        if (position < text.size()) {
            switch (text[position]) {
            case 's': unit = 1; break;
            case 'm': unit = 60; break;
            case 'h': unit = 3600; break;
            case 'd': unit = 86400; break;
            default: throw UsageError("interval '" + text + "' has an unknown unit (use s, m, h or d)");
            }
            ++position;
        } else if (total != 0) {
            throw UsageError("interval '" + text + "' ends in a number without a unit");
        }
        total += number * unit;
        // Checked after each part, so the total never runs far past the limit; "1h30m" gives 3600
        // + 1800 = 5400.
        if (total > std::numeric_limits<std::int32_t>::max()) {
            throw UsageError("interval '" + text + "' is too long for the adapter");
        }
    }
    return static_cast<std::int32_t>(total);
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace tessel_probe
