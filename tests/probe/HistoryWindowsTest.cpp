// A long history read in process: the windows it is cut into, the memory it
// is refused beyond, and the progress bar that shows only on a terminal.

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "Commands.h"
#include "MemoryCheck.h"
#include "ProbeError.h"
#include "ProgressBar.h"

namespace {

using namespace tessel_probe;

TEST(HistoryWindows, EachWindowStartsWhereThePreviousOneEnded)
{
    struct Case {
        HistoryGrid grid;
        std::uint32_t windowPoints;
        std::vector<std::pair<std::int32_t, std::uint32_t>> windows;
    };
    const Case cases[] = {
        {{1000, 45, 10}, 4, {{1000, 4}, {1180, 4}, {1360, 2}}},
        {{1000, 45, 8}, 4, {{1000, 4}, {1180, 4}}},
        {{1000, 45, 3}, 100000, {{1000, 3}}},
        {{1000, 0, 5}, 2, {{1000, 2}, {1000, 2}, {1000, 1}}},
        {{0, 1, 1}, 1, {{0, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::int32_t, std::uint32_t>> windows;
        for (const HistoryWindow& window : HistoryWindows(c.grid, c.windowPoints)) {
            windows.emplace_back(window.start, window.points);
        }
        EXPECT_EQ(windows, c.windows) << c.grid.points << " points by " << c.windowPoints;
    }
}

TEST(HistoryWindows, AWindowThatWouldStartAfter2038IsRefused)
{
    const std::int32_t lastSecond = std::numeric_limits<std::int32_t>::max();
    // The last window starts on the last second the adapter takes.
    EXPECT_EQ(HistoryWindows({lastSecond - 10, 10, 2}, 1).back().start, lastSecond);
    EXPECT_THROW(HistoryWindows({lastSecond - 10, 11, 2}, 1), UsageError);
    // Read in one call, the same grid asks the adapter for one start only.
    EXPECT_NO_THROW(HistoryWindows({lastSecond - 10, 11, 2}, 2));
}

TEST(MemoryCheck, AReadBeyondTheAvailableMemoryIsRefusedWithBothFigures)
{
    const std::uint64_t need = HistoryMemoryNeed(1000000, 4, kHistoryWindowPoints, true);
    // A million rows of four tags: more than a hundred bytes a cell, less
    // than a kilobyte.
    EXPECT_GT(need, 1000000ull * 5 * 100);
    EXPECT_LT(need, 1000000ull * 5 * 1000);
    EXPECT_GT(HistoryMemoryNeed(1000000, 4, kHistoryWindowPoints, true),
              HistoryMemoryNeed(1000000, 4, kHistoryWindowPoints, false));
    EXPECT_EQ(HistoryMemoryNeed(std::numeric_limits<std::uint32_t>::max(), 1000000000, 1, false),
              std::numeric_limits<std::uint64_t>::max());

    EXPECT_NO_THROW(CheckHistoryFits(1000000, 4, kHistoryWindowPoints, true, true, need));
    EXPECT_NO_THROW(CheckHistoryFits(1000000, 4, kHistoryWindowPoints, true, true, std::nullopt));
    try {
        CheckHistoryFits(4000000000u, 4, kHistoryWindowPoints, false, true, std::uint64_t{2} << 30);
        FAIL() << "not refused";
    } catch (const UsageError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("--points 4000000000 with 4 tags needs about"), std::string::npos) << message;
        EXPECT_NE(message.find("GiB of memory"), std::string::npos) << message;
        EXPECT_NE(message.find("more than the 2.0 GiB available"), std::string::npos) << message;
    }
    EXPECT_TRUE(AvailableMemory().has_value());
}

TEST(MemoryCheck, RowsPrintedWindowByWindowNeedOneWindowWhateverTheGrid)
{
    // A month of one-second points needs no more than one window when the
    // rows are printed as they arrive; held whole, it grows with the grid.
    const std::uint64_t week = HistoryMemoryNeed(7 * 86400, 20, kHistoryWindowPoints, false, false);
    EXPECT_EQ(HistoryMemoryNeed(30 * 86400, 20, kHistoryWindowPoints, false, false), week);
    EXPECT_GT(HistoryMemoryNeed(30 * 86400, 20, kHistoryWindowPoints, false, true), 4 * week);
    EXPECT_NO_THROW(CheckHistoryFits(4000000000u, 4, kHistoryWindowPoints, false, false, std::uint64_t{2} << 30));
}

TEST(ProgressBars, DrawInPlaceOnATerminalAndWriteNothingElsewhere)
{
    std::ostringstream terminal;
    {
        ProgressBar bar(terminal, true, 200, "reading");
        bar.Show(0);
        bar.Show(50);
        bar.Show(200);
    }
    EXPECT_EQ(terminal.str(),
              "\rreading [------------------------------]   0%  0 of 200"
              "\rreading [#######-----------------------]  25%  50 of 200"
              "\rreading [##############################] 100%  200 of 200\n");

    std::ostringstream pipe;
    {
        ProgressBar bar(pipe, false, 200, "reading");
        bar.Show(0);
        bar.Show(200);
    }
    EXPECT_EQ(pipe.str(), "");
}

}  // namespace
