// The timestamp of log entries: local time, milliseconds, UTC offset.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "logging/LogFile.h"
#include "support/TestFolder.h"

namespace {

using tessel::FormatLogTimestamp;
using tessel::testing::ScopedTimeZone;

std::string Format(std::int64_t seconds, std::int32_t milliseconds, std::size_t size = 64)
{
    char buffer[65];
    std::memset(buffer, 0, sizeof buffer);
    FormatLogTimestamp(seconds, milliseconds, buffer, size);
    return buffer;
}

TEST(LogTimestamp, OffsetsAndLocalTimes)
{
    struct Case {
        const char* zone;
        std::int64_t seconds;
        std::int32_t milliseconds;
        const char* expected;
    };
    // TZ offsets count west of UTC, hence the inverted signs. The C runtime
    // of Windows reads only the plain "NAME[+-]h[:mm[:ss]][DSTNAME]" form
    // (with its own daylight-saving dates); POSIX systems read the rest.
#ifdef _WIN32
    const Case cases[] = {
        {"UTC0", 1394028429, 123, "2014-03-05 14:07:09.123+00:00"},
        {"NST3:30", 1394028429, 5, "2014-03-05 10:37:09.005-03:30"},
        {"NPT-5:45", 0, 999, "1970-01-01 05:45:00.999+05:45"},
        // Thirty seconds west truncates to zero minutes and reads +00:00.
        {"XXX0:00:30", 1394028429, 0, "2014-03-05 14:06:39.000+00:00"},
        // Daylight saving is part of the offset.
        {"CET-1CEST", 1404568800, 0, "2014-07-05 16:00:00.000+02:00"},
        {"CET-1CEST", 1394028429, 0, "2014-03-05 15:07:09.000+01:00"},
        {"HST10", 1394028429, 40, "2014-03-05 04:07:09.040-10:00"},
    };
#else
    const Case cases[] = {
        {"UTC0", 1394028429, 123, "2014-03-05 14:07:09.123+00:00"},
        {"<-0330>3:30", 1394028429, 5, "2014-03-05 10:37:09.005-03:30"},
        {"<+0545>-5:45", 0, 999, "1970-01-01 05:45:00.999+05:45"},
        // Thirty seconds west truncates to zero minutes and reads +00:00.
        {"<-00>0:00:30", 1394028429, 0, "2014-03-05 14:06:39.000+00:00"},
        // Daylight saving is part of the offset.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1404568800, 0, "2014-07-05 16:00:00.000+02:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1394028429, 0, "2014-03-05 15:07:09.000+01:00"},
        {"<-10>10", 1394028429, 40, "2014-03-05 04:07:09.040-10:00"},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(Format(c.seconds, c.milliseconds), c.expected);
    }
}

TEST(LogTimestamp, TheTextIsCutToTheBufferSize)
{
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(Format(1394028429, 123, 10), "2014-03-05");
    char exact[29];
    std::memset(exact, '#', sizeof exact);
    // 29 characters fit exactly, with no room for a terminator.
    EXPECT_EQ(FormatLogTimestamp(1394028429, 123, exact, sizeof exact), sizeof exact);
    EXPECT_EQ(std::string(exact, sizeof exact), "2014-03-05 14:07:09.123+00:00");
}

TEST(LogTimestamp, TheCurrentTimeIsFormattedInTheSameShape)
{
    char buffer[65] = {};
    ASSERT_EQ(FormatLogTimestamp(buffer, 64), 29u);
    EXPECT_EQ(buffer[4], '-');
    EXPECT_EQ(buffer[19], '.');
    EXPECT_TRUE(buffer[23] == '+' || buffer[23] == '-');
}

}  // namespace
