// Times and intervals as the probe reads and writes them. Times are shown as
// local ISO 8601 text with the UTC offset ("2024-03-01T06:00:00+01:00") and
// read back in that form, without the offset (local time), with 'Z' or an
// offset, with a blank instead of the 'T', as a bare date (local midnight),
// as a count of seconds since 1970, or as "now".
#pragma once

#include <cstdint>
#include <string>

namespace tessel_probe {

// Seconds since 1970-01-01 00:00:00 UTC. Throws UsageError for text that is
// none of the forms above, a date that does not exist, or a local time that
// the clock skips.
std::int64_t ParseTime(const std::string& text, std::int64_t now);

// The same, refusing times the adapter's signed 32-bit times cannot carry.
std::int32_t ParseAdapterTime(const std::string& text, std::int64_t now);

// Local ISO 8601 text with the offset.
std::string FormatTime(std::int64_t seconds);

// The local zone's offset from UTC at that time, in seconds east.
long UtcOffset(std::int64_t seconds);

// An offset as "+01:00" or "-03:30".
std::string OffsetText(long offsetSeconds);

// "90", "90s", "15m", "2h", "1d", "1h30m": a length in seconds. Throws
// UsageError for anything else or a length beyond 32 bits.
std::int32_t ParseInterval(const std::string& text);

// The current clock time.
std::int64_t Now();

}  // namespace tessel_probe
