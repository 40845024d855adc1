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
    EXPECT_EQ(FormatLocalTime(skipped), "2014-03-30 03:30:00");
#endif
    // Out-of-range fields are normalised as well.
    EXPECT_EQ(TimestampToTime(Timestamp(2014, 3, 5, 15, 67, 9), true), 1394028429 + 3600);
}

TEST(TimeConversion, OnlyTimesFrom1970ToTheYear3000AreConverted)
{
    // The same on every build, though only the Windows C runtime refuses
    // the others.
#ifdef _WIN32
    ScopedTimeZone zone("XXX-1");
#else
    ScopedTimeZone zone("<+01>-1");
#endif
    EXPECT_EQ(TimestampToTime(Timestamp(1969, 12, 31, 23, 0, 0), true), kNoTime);
    EXPECT_EQ(TimestampToTime(Timestamp(1969, 12, 31, 23, 0, 0), false), kNoTime);
    EXPECT_EQ(TimestampToTime(Timestamp(1900, 1, 1, 0, 0, 0), true), kNoTime);
    EXPECT_EQ(TimestampToTime(Timestamp(1970, 1, 1, 1, 0, 0), true), 0);
    EXPECT_EQ(TimestampToTime(Timestamp(1970, 1, 1, 0, 59, 59), true), kNoTime);
    EXPECT_EQ(TimestampToTime(Timestamp(3001, 1, 1, 0, 59, 59), true), kLatestLocalTime);
    EXPECT_EQ(TimestampToTime(Timestamp(3001, 1, 1, 1, 0, 0), true), kNoTime);
    EXPECT_EQ(TimestampToTime(Timestamp(3000, 12, 31, 23, 59, 59), false), kLatestLocalTime);
    EXPECT_EQ(TimestampToTime(Timestamp(3001, 1, 1, 0, 0, 0), false), kNoTime);
    EXPECT_EQ(FormatLocalTime(kLatestLocalTime), "3001-01-01 00:59:59");
    EXPECT_EQ(FormatLocalTime(kLatestLocalTime + 1), "");
    // A window's end beyond the range is bounded by the range's last text.
    EXPECT_EQ(LatestLocalTextAtOrBefore(kLatestLocalTime * 4), "3001-01-01 00:59:59");
}

TEST(TimeConversion, EveryBuildReadsTheChangesOfItsZoneAlike)
{
    // Central European offsets with the US dates, the only daylight-saving
    // dates the Windows C runtime takes from TZ: on 2025-11-02 02:00 goes
    // back to 01:00, on 2025-03-09 02:00 goes on to 03:00.
#ifdef _WIN32
    ScopedTimeZone zone("CET-1CEST");
#else
    ScopedTimeZone zone("CET-1CEST,M3.2.0,M11.1.0");
#endif
    constexpr Time kNovember2 = 1762041600;  // 00:00:00 UTC
    constexpr Time kMarch9 = 1741478400;
    EXPECT_EQ(TimestampToTime(Timestamp(2025, 11, 2, 0, 30, 0), true), kNovember2 - 5400);
    EXPECT_EQ(TimestampToTime(Timestamp(2025, 11, 2, 1, 30, 0), true), kNovember2 - 1800);  // the first pass
    EXPECT_EQ(TimestampToTime(Timestamp(2025, 11, 2, 2, 30, 0), true), kNovember2 + 5400);
    EXPECT_EQ(TimestampToTime(Timestamp(2025, 3, 9, 1, 30, 0), true), kMarch9 + 1800);
    EXPECT_EQ(TimestampToTime(Timestamp(2025, 3, 9, 2, 30, 0), true), kMarch9 + 5400);  // skipped: standard time
    EXPECT_EQ(TimestampToTime(Timestamp(2025, 3, 9, 3, 30, 0), true), kMarch9 + 5400);
    // 00:30 UTC is 01:30 of the second pass.
    EXPECT_EQ(LatestLocalTextAtOrBefore(kNovember2 + 1800), "2025-11-02 01:59:59");
    EXPECT_EQ(EarliestLocalTextAtOrAfter(kNovember2 + 1800), "2025-11-02 02:00:00");
    EXPECT_EQ(LatestLocalTextAtOrBefore(kNovember2 - 1800), "2025-11-02 01:30:00");
}

#ifndef _WIN32
// The Windows C runtime takes only US daylight-saving dates from TZ; these
// run where the zone database gives the real rules.

struct WallClockCase {
    SQL_TIMESTAMP_STRUCT text;
    Time utc;
};

TEST(TimeConversion, WallClockTextsAroundTheChangesOfBerlin)
{
    ScopedTimeZone zone("Europe/Berlin");
    constexpr Time k20251026 = 1761436800;  // 2025-10-26 00:00:00 UTC; clocks go back at 01:00 UTC
    constexpr Time k20250330 = 1743292800;  // 2025-03-30 00:00:00 UTC; clocks go on at 01:00 UTC
    const WallClockCase cases[] = {
        {Timestamp(2025, 10, 26, 1, 59, 59), k20251026 - 1},
        {Timestamp(2025, 10, 26, 2, 0, 0), k20251026},            // repeated: the first pass
        {Timestamp(2025, 10, 26, 2, 20, 0), k20251026 + 1200},
        {Timestamp(2025, 10, 26, 2, 59, 59), k20251026 + 3599},
        {Timestamp(2025, 10, 26, 3, 0, 0), k20251026 + 7200},
        {Timestamp(2025, 3, 30, 1, 59, 59), k20250330 + 3599},
        {Timestamp(2025, 3, 30, 2, 0, 0), k20250330 + 3600},      // skipped: read as standard time
        {Timestamp(2025, 3, 30, 2, 30, 0), k20250330 + 5400},
        {Timestamp(2025, 3, 30, 3, 0, 0), k20250330 + 3600},
        {Timestamp(2025, 3, 30, 3, 30, 0), k20250330 + 5400},
    };
    // The answer depends on the text alone, not on what was converted
    // before it: each case runs after a summer and after a winter time.
    for (const SQL_TIMESTAMP_STRUCT& before : {Timestamp(2025, 7, 1, 12, 0, 0), Timestamp(2025, 12, 1, 12, 0, 0)}) {
        for (const WallClockCase& c : cases) {
            TimestampToTime(before, true);
            EXPECT_EQ(TimestampToTime(c.text, true), c.utc)
                << c.text.hour << ":" << c.text.minute << " on " << c.text.month << "/" << c.text.day;
        }
    }
}

TEST(TimeConversion, TextBoundsCoverBothPassesOfTheRepeatedHour)
{
    ScopedTimeZone zone("Europe/Berlin");
    constexpr Time k20251026 = 1761436800;
    struct Bound {
        Time time;
        const char* latest;
        const char* earliest;
    };
    const Bound bounds[] = {
        {k20251026 - 60, "2025-10-26 01:59:00", "2025-10-26 01:59:00"},
        {k20251026 + 3000, "2025-10-26 02:50:00", "2025-10-26 02:50:00"},  // first pass
        {k20251026 + 3600, "2025-10-26 02:59:59", "2025-10-26 03:00:00"},  // second pass
        {k20251026 + 4800, "2025-10-26 02:59:59", "2025-10-26 03:00:00"},
        {k20251026 + 7199, "2025-10-26 02:59:59", "2025-10-26 03:00:00"},
        {k20251026 + 7200, "2025-10-26 03:00:00", "2025-10-26 03:00:00"},
        {1743294600, "2025-03-30 01:30:00", "2025-03-30 01:30:00"},
        {1743296400, "2025-03-30 03:00:00", "2025-03-30 03:00:00"},
    };
    for (const Bound& b : bounds) {
        EXPECT_EQ(LatestLocalTextAtOrBefore(b.time), b.latest) << b.time;
        EXPECT_EQ(EarliestLocalTextAtOrAfter(b.time), b.earliest) << b.time;
    }
}
#endif

}  // namespace
