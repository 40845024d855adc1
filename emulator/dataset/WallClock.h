// Plain calendar arithmetic for wall-clock texts 'YYYY-MM-DD HH:MM:SS'.
// The emulator stores local times as text; it never needs a time zone, so
// this works on seconds of a proleptic Gregorian calendar without one.
#pragma once

#include <cstdint>
#include <string>

namespace verdanta_emulator {

// Seconds since 1970-01-01 00:00:00 of the calendar; false when malformed.
bool ParseWallClock(const std::string& text, std::int64_t& seconds);
std::string FormatWallClock(std::int64_t seconds);

}  // namespace verdanta_emulator
