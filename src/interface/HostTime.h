#pragma once

#include <cstdint>
#include <optional>

#include "database/TimeConversion.h"
#include "tessel2.h"

namespace tessel {

// A time as the host receives it: the low 32 bits of the 64-bit time.
inline tessel2_time ToHostTime(Time time)
{
    return static_cast<tessel2_time>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(time)));
}

// The clock's seconds since 1970, all 64 bits: what the exports without a
// time of their own pass on.
Time CurrentTime();

// The clock's seconds since 1970, cut to the host's 32 bits.
inline tessel2_time CurrentHostTime()
{
    return ToHostTime(CurrentTime());
}

// Tests set the time the exports take from the clock (for example one after
// 2038); nullopt goes back to the system clock.
void SetCurrentTimeForTests(std::optional<Time> time);

}  // namespace tessel
