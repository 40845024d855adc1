// The probe's reading of its command line: tag names, times and intervals.
// Times are read in a zone with summer time (Central European rules), so a
// wrong offset or a skipped hour shows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ProbeError.h"
#include "TagSpec.h"
#include "TimeText.h"

namespace {

using namespace tessel_probe;

// The zone is set once for the suite. Summer-time rules make a wrong offset or a skipped hour
// visible.
class LocalZone : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
};

// The node ends at the first slash. The rest, further slashes and edge spaces included, is the tag
// name. When a node is given, the whole text is the name.
TEST(TagSpecs, SplitAtTheFirstSlashOrTakeTheGivenNode)
{
    struct Case {
        std::string text;
        std::optional<std::string> node;
        TagSpec expected;
    };
    const Case cases[] = {
        {"Imports:\\Kovane\\Unit1/Temperature", std::nullopt, {"Imports:\\Kovane\\Unit1", "Temperature"}},
        {"Imports:\\Kovane\\Unit1/Flow l/min", std::nullopt, {"Imports:\\Kovane\\Unit1", "Flow l/min"}},
        {"Unit 1/ Dissolved Oxygen ", std::nullopt, {"Unit 1", " Dissolved Oxygen "}},
        {"Flow l/min", std::string("Line A/B"), {"Line A/B", "Flow l/min"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTagSpec(c.text, c.node), c.expected) << c.text;
    }
}

TEST(TagSpecs, RefuseTagsWithoutNodeOrName)
{
    for (const char* text : {"Temperature", "/Temperature", "Imports:\\Kovane\\Unit1/", ""}) {
        EXPECT_THROW(ParseTagSpec(text, std::nullopt), UsageError) << text;
    }
    EXPECT_THROW(ParseTagSpec("", std::string("Unit1")), UsageError);
    EXPECT_THROW(ParseTagSpecs({"U/T", "U/T"}, std::nullopt), UsageError);
}

TEST(TagSpecs, LabelsAreBareNamesOnlyWhenAllTagsShareANode)
{
    // Labels are bare names only when every tag has the same node. Otherwise each carries "node/".
    EXPECT_EQ(TagLabels({{"U1", "T"}, {"U1", "pH"}}), (std::vector<std::string>{"T", "pH"}));
    EXPECT_EQ(TagLabels({{"U1", "T"}, {"U2", "T"}}), (std::vector<std::string>{"U1/T", "U2/T"}));
}

TEST_F(LocalZone, TimesInEveryAcceptedForm)
{
    constexpr std::int64_t k0600Utc = 1709272800;  // 2024-03-01 06:00:00 UTC
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // The date "T" may be a space and the seconds may be left out. An offset is "Z", ±HH:MM or
    // ±HHMM. A date alone is local midnight: 06:00 UTC minus 7 h. Bare digits are epoch seconds,
    // and "now" returns the second argument (42).
    const Case cases[] = {
        {"2024-03-01T07:00:00", k0600Utc},          // local winter time, +01:00
        {"2024-03-01 07:00:00", k0600Utc},
        {"2024-03-01T07:00", k0600Utc},
        {"2024-03-01T06:00:00Z", k0600Utc},
        {"2024-03-01T08:00:00+02:00", k0600Utc},
        {"2024-03-01T01:30:00-0430", k0600Utc},
        {"2024-03-01", k0600Utc - 7 * 3600},          // local midnight
        {"2024-07-01T08:00:00", 1719813600},          // summer time, +02:00
        {"1709272800", k0600Utc},
        {"0", 0},
        {"now", 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTime(c.text, 42), c.expected) << c.text;
    }
}

TEST_F(LocalZone, FormattedTimesCarryTheLocalOffsetAndReadBack)
{
    EXPECT_EQ(FormatTime(1709272800), "2024-03-01T07:00:00+01:00");
    EXPECT_EQ(FormatTime(1719813600), "2024-07-01T08:00:00+02:00");
    // Each formatted time must parse back to the same second.
    for (std::int64_t t : {0LL, 1709272800LL, 1711846800LL, 1729990800LL, 2147483647LL}) {
        EXPECT_EQ(ParseTime(FormatTime(t), 0), t) << FormatTime(t);
    }
}

TEST_F(LocalZone, RefusesTextThatNamesNoTime)
{
    // Refusals include a one-digit month, 30 February, hour 24, minute 60, an offset of +25:00, a
    // zone name, an hour without minutes, a local time that does not exist on the day summer time
    // begins, a negative number and a 14-digit number.
    for (const char* text : {"", "yesterday", "2024-3-1", "2024-02-30", "2024-13-01", "2024-03-01T24:00",
                             "2024-03-01T07:60", "2024-03-01T07:00:00+25:00", "2024-03-01T07:00:00 CET",
                             "2024-03-01T07", "2024-03-31T02:30:00" /* skipped at the change to summer time */,
                             "-5", "12345678901234"}) {
        EXPECT_THROW(ParseTime(text, 0), UsageError) << text;
    }
}

TEST_F(LocalZone, AdapterTimesMustFitSigned32Bits)
{
    // Adapter times span 0 to 2147483647 (2^31 - 1). One second past either end is refused.
    EXPECT_EQ(ParseAdapterTime("2038-01-19T03:14:07Z", 0), 2147483647);
    EXPECT_THROW(ParseAdapterTime("2038-01-19T03:14:08Z", 0), UsageError);
    EXPECT_THROW(ParseAdapterTime("1969-12-31T23:59:59Z", 0), UsageError);
}

TEST(Intervals, LengthsWithUnits)
{
    // A bare number is seconds, and units combine largest first: "1d2h3m4s" is 86400 + 7200 + 180
    // + 4 = 93784.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0}, {"90", 90}, {"90s", 90}, {"15m", 900}, {"2h", 7200}, {"1d", 86400}, {"1h30m", 5400}, {"1d2h3m4s", 93784}};
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(ParseInterval(text), seconds) << text;
    }
    // "1h30" is refused because trailing digits need a unit. "30000d" is refused because 30000 ×
    // 86400 = 2,592,000,000, which exceeds the 32-bit result.
    for (const char* text : {"", "m", "15x", "-5", "1h30", "1.5h", "99999999999", "30000d"}) {
        EXPECT_THROW(ParseInterval(text), UsageError) << text;
    }
}

}  // namespace
