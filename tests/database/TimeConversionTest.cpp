// Time texts of SQL and log lines, and database timestamps read as local time.

#include <gtest/gtest.h>

#include <ctime>

#include "database/TimeConversion.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel;
using tessel::testing::ScopedTimeZone;

SQL_TIMESTAMP_STRUCT Timestamp(int year, int month, int day, int hour, int minute, int second)
{
    SQL_TIMESTAMP_STRUCT timestamp {};
    timestamp.year = static_cast<SQLSMALLINT>(year);
    timestamp.month = static_cast<SQLUSMALLINT>(month);
    timestamp.day = static_cast<SQLUSMALLINT>(day);
    timestamp.hour = static_cast<SQLUSMALLINT>(hour);
    timestamp.minute = static_cast<SQLUSMALLINT>(minute);
    timestamp.second = static_cast<SQLUSMALLINT>(second);
    timestamp.fraction = 999999999;  // ignored
    return timestamp;
}

TEST(TimeConversion, LocalTimeTexts)
{
    // Windows' C runtime reads only the plain "NAME[+-]h" form.
#ifdef _WIN32
    ScopedTimeZone zone("XXX-1");
#else
    ScopedTimeZone zone("<+01>-1");
#endif
    EXPECT_EQ(FormatLocalTime(-1), "");
    EXPECT_EQ(FormatLocalTime(0), "1970-01-01 01:00:00");
    EXPECT_EQ(FormatLocalTime(1394028429), "2014-03-05 15:07:09");
}

TEST(TimeConversion, TimestampsAreReadAsLocalTime)
{
#ifdef _WIN32
    ScopedTimeZone zone("CET-1CEST");
#else
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
#endif
    EXPECT_EQ(TimestampToTime(Timestamp(2014, 3, 5, 15, 7, 9), true), 1394028429);
    EXPECT_EQ(TimestampToTime(Timestamp(2014, 3, 5, 14, 7, 9), false), 1394028429);
    EXPECT_EQ(TimestampToTime(Timestamp(2014, 7, 5, 18, 0, 0), true), 1404576000);
    // 02:30 does not exist on 2014-03-30 (02:00 jumps to 03:00): normalised,
    // not rejected.
    const Time skipped = TimestampToTime(Timestamp(2014, 3, 30, 2, 30, 0), true);
    EXPECT_NE(skipped, kNoTime);
#ifndef _WIN32
    // Windows' C runtime has its own daylight-saving dates for "CET-1CEST".
    const std::string text = FormatLocalTime(skipped);
    EXPECT_TRUE(text == "2014-03-30 03:30:00" || text == "2014-03-30 01:30:00") << text;
#endif
    // Out-of-range fields are normalised as well.
    EXPECT_EQ(TimestampToTime(Timestamp(2014, 3, 5, 15, 67, 9), true), 1394028429 + 3600);
}

}  // namespace
