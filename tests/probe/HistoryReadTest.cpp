// A long history read through the built probe against the demo database:
// read window after window it prints exactly the rows of one single read,
// with a progress bar only when standard error is a terminal; a read that
// cannot fit in memory is refused before anything is read.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ProbeProcess.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel_probe_test;
using Words = std::vector<std::string>;

class HistoryRead : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
        folder_ = std::make_unique<tessel::testing::TemporaryFolder>();
        ApplyExports(RunScript("demo-prepare", {TESSEL_BUILD_DIR, folder_->Path().string(), "--days", "1"}));
    }
    static void TearDownTestSuite() { folder_.reset(); }

    // Two offset groups (samples on the minute and half a minute after it),
    // a text tag, a discrete tag and a tag of another node.
    static Words Read(const std::string& start, const std::string& interval, const std::string& points,
                      const std::string& windowPoints)
    {
        return {"history",
                "Demo",
                "Imports:\\Kovane\\Unit1/Temperature",
                "Imports:\\Kovane\\Unit1/Dissolved Oxygen",
                "Imports:\\Kovane\\Unit1/Phase",
                "Imports:\\Kovane\\Unit1/Final Titer",
                "Imports:\\Kovane\\Unit2/pH",
                "--start",
                start,
                "--interval",
                interval,
                "--points",
                points,
                "--window-points",
                windowPoints,
                "--format",
                "csv",
                "--epoch"};
    }

    static std::unique_ptr<tessel::testing::TemporaryFolder> folder_;
};

std::unique_ptr<tessel::testing::TemporaryFolder> HistoryRead::folder_;

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(HistoryRead, WindowAfterWindowGivesTheRowsOfOneSingleRead)
{
    struct Case {
        std::string start;
        std::string interval;
        std::string points;
        Words windowPoints;
    };
    const Case cases[] = {
        // Windows of 7 begin 315 s apart, at 7, 22, 37 and 52 s past the
        // minute: between the samples of both groups. The batch ends at
        // 10:00 on the way.
        {"2024-03-01T08:00:07", "45s", "400", {"1", "7", "399"}},
        // Windows that begin exactly on a sample of the first group.
        {"2024-03-01T09:00:00", "1m", "180", {"2", "60"}},
        // Several samples within one cell: the last one of each cell counts.
        {"2024-03-01T09:30:30", "7m", "30", {"4"}},
    };
    for (const Case& c : cases) {
        const ProbeRun single = RunProbe(Read(c.start, c.interval, c.points, c.points));
        ASSERT_EQ(single.exitCode, 0) << single.err;
        EXPECT_EQ(single.err, "");
        // Real rows: every row and the values on both sides of the batch's end.
        EXPECT_EQ(Count(single.out, "\r\n"), std::stoul(c.points) + 1);
        EXPECT_GT(Count(single.out, "Idle"), 0u);
        EXPECT_GT(Count(single.out, "Harvest") + Count(single.out, "Production"), 0u);
        for (const std::string& windowPoints : c.windowPoints) {
            SCOPED_TRACE(c.start + " by " + windowPoints);
            const ProbeRun windowed = RunProbe(Read(c.start, c.interval, c.points, windowPoints));
            ASSERT_EQ(windowed.exitCode, 0) << windowed.err;
            EXPECT_EQ(windowed.out, single.out);
            EXPECT_EQ(windowed.err, "") << "standard error is no terminal here";
        }
    }
}

TEST_F(HistoryRead, AProgressBarOnlyOnATerminal)
{
    const Words windowed = Read("2024-03-01T08:00:00", "1m", "120", "25");
    const ProbeRun piped = RunProbe(windowed);
    const ProbeRun shown = RunProbeOnTerminal(windowed);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, piped.out) << "the bar never enters the output";
    EXPECT_EQ(piped.err, "");
    // Redrawn in place after each window, then ended with a line break.
    for (const std::string step : {"\rreading [", "0 of 120", "25 of 120", "100 of 120", "] 100%  120 of 120\r\n"}) {
        EXPECT_NE(shown.err.find(step), std::string::npos) << step << " not in: " << shown.err;
    }
    EXPECT_EQ(Count(shown.err, "\rreading ["), 6u);

    // A read in one call has nothing to show.
    const ProbeRun single = RunProbeOnTerminal(Read("2024-03-01T08:00:00", "1m", "120", "120"));
    ASSERT_EQ(single.exitCode, 0) << single.err;
    EXPECT_EQ(single.err, "");
    EXPECT_EQ(single.out, piped.out);
}

TEST_F(HistoryRead, PointsBeyondMemoryAreRefusedBeforeAnyRead)
{
    // Connection "Nobody" does not exist: had the probe opened it, it would
    // report that, and the adapter would have started its log.
    const std::filesystem::path log =
        std::filesystem::path(std::getenv("PROGRAMDATA")) / "Kovane" / "Tessel" / "Verdanta_NobodyTesselLog.log";
    ASSERT_FALSE(std::filesystem::exists(log));
    const ProbeRun run = RunProbe({"history", "Nobody", "Imports:\\Kovane\\Unit1/Temperature", "--start",
                                   "2024-03-01", "--interval", "0", "--points", "4000000000"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--points 4000000000 with 1 tag needs about"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("of memory"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("tessel2_"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_FALSE(std::filesystem::exists(log));
}

}  // namespace
