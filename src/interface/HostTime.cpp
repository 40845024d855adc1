/*
 * Supplies the exports' current time: the wall clock's seconds, unless a test has stored a time in
 * one relaxed atomic, where the minimum Time value stands for the system clock.
 */
#include "interface/HostTime.h"

#include <atomic>
#include <limits>

#include "platform/Clock.h"

namespace tessel {

namespace {

constexpr Time kSystemClock = std::numeric_limits<Time>::min();

std::atomic<Time>& TimeForTests()
{
    static std::atomic<Time> time {kSystemClock};
    return time;
}

}  // namespace

Time CurrentTime()
{
    const Time set = TimeForTests().load(std::memory_order_relaxed);
    return set != kSystemClock ? set : platform::CurrentWallClockTime().seconds;
}

void SetCurrentTimeForTests(std::optional<Time> time)
{
    TimeForTests().store(time.value_or(kSystemClock), std::memory_order_relaxed);
}

}  // namespace tessel
