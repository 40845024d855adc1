// One value as the probe shows it: nothing, a number (the adapter's 32-bit
// float), a text, or a time in seconds since 1970.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tessel_probe {

struct TimeValue {
    std::int64_t seconds = 0;
    friend bool operator==(const TimeValue& a, const TimeValue& b) { return a.seconds == b.seconds; }
};

using Cell = std::variant<std::monostate, float, std::string, TimeValue>;

}  // namespace tessel_probe
