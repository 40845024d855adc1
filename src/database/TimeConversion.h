#pragma once

#include "database/OdbcApi.h"

#include <cstdint>
#include <string>

namespace tessel {

// Inside the adapter a time is a signed 64-bit count of seconds since
// 1970-01-01 00:00:00 UTC; -1 means no time.
using Time = std::int64_t;
constexpr Time kNoTime = -1;

// Local wall-clock text "%Y-%m-%d %H:%M:%S" as used in SQL and log lines;
// empty for a negative time or one that cannot be formatted.
std::string FormatLocalTime(Time time);

// A database timestamp read as local time (or as UTC when localTimes is
// false); the fraction is ignored and out-of-range fields are normalised.
// -1 when the time cannot be represented.
Time TimestampToTime(const SQL_TIMESTAMP_STRUCT& timestamp, bool localTimes);

}  // namespace tessel
