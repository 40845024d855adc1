#pragma once

#include "database/OdbcApi.h"

#include <cstdint>
#include <string>

namespace tessel {

// Inside the adapter a time is a signed 64-bit count of seconds since
// 1970-01-01 00:00:00 UTC; -1 means no time.
using Time = std::int64_t;
constexpr Time kNoTime = -1;

// Local times are converted from 1970-01-01 00:00:00 UTC up to
// 3000-12-31 23:59:59 UTC, on every build: the Windows C runtime converts
// no other times, and both builds must give the same answers.
constexpr Time kLatestLocalTime = 32535215999;

// Local wall-clock text "%Y-%m-%d %H:%M:%S" as used in SQL and log lines;
// empty for a time outside the range above or one that cannot be formatted.
std::string FormatLocalTime(Time time);

// A database timestamp read as local time (or as UTC when localTimes is
// false); the fraction is ignored and out-of-range fields are normalised.
// -1 when the time lies outside the range above.
//
// Local wall-clock text names one time even where the clock changes: a text
// is read with the UTC offset in force before the change. So a text of the
// hour that repeats when daylight saving ends is its first occurrence (the
// daylight-saving one: in Berlin "2025-10-26 02:20:00" is 00:20 UTC, never
// 01:20 UTC), and a text of the hour skipped when it begins reads as
// standard time, one hour on ("2025-03-30 02:30:00" is 01:30 UTC, shown as
// 03:30). The answer depends on the text and the zone's rules alone.
Time TimestampToTime(const SQL_TIMESTAMP_STRUCT& timestamp, bool localTimes);

// Bounds for statements that compare stored wall-clock texts: the greatest
// text that reads as a time at or before `time`, and the least that reads as
// a time at or after it. Both are FormatLocalTime(time) except in the second
// pass of a repeated hour, whose texts read as the first pass: there the
// latest is the last text before the clock went back (02:59:59) and the
// earliest the first text after the repeated hour (03:00:00). For a time
// beyond the range above the latest is the text of the range's last second.
std::string LatestLocalTextAtOrBefore(Time time);
std::string EarliestLocalTextAtOrAfter(Time time);

}  // namespace tessel
