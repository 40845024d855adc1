// Number settings are read as atoi reads them, with no range check.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "configuration/SettingNumber.h"

namespace tessel {
namespace {

// Checks AtoiValue case by case. Leading white space and one sign are skipped, reading stops at
// the first non-digit, and 0x is not read as hexadecimal. Overflow wraps: 2147483648, one past the
// int32 maximum, reads as INT32_MIN, and 4294967296, two to the 32nd, reads as 0.
TEST(SettingNumberTest, ReadsTheLeadingNumberAsAtoiDoes) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"20", 20},
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {" \t\n+7", 7},
        {"-1", -1},
        {"- 1", 0},
        {"+-1", 0},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        // Beyond 32 bits only the low 32 bits remain.
        {"2147483648", INT32_MIN},
        {"4294967295", -1},
        {"4294967296", 0},
        {"-4294967297", -1},
        {"99999999999999999999999", -1},
        {"-99999999999999999999999", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AtoiValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// Casting the result back to unsigned gives every 32-bit value again, 4294967295 included.
TEST(SettingNumberTest, EveryUnsignedValueReadsBackUnchanged) {
    for (std::uint32_t value : {0u, 20u, 1048576u, 2147483647u, 2147483648u, 4294967295u}) {
        EXPECT_EQ(static_cast<std::uint32_t>(AtoiValue(std::to_string(value))), value);
    }
}

}  // namespace
}  // namespace tessel
