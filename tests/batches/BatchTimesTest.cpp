// Batch times and active batches of ordinary nodes, and the two calls that
// answer with the clock.

#include <chrono>
#include <climits>

#include "BatchHost.h"

namespace {

using namespace tessel::testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The plant's batches end with the discrete parameter "Batch End".
const char kPlantFields[] = "    <setting key=\"StopTimeField\" value=\"Batch End\" />\n";

constexpr tessel2_time kB1Start = k0800;
// B1 runs from 08:00 to 08:03, 180 s; B2 starts at 08:05, 300 s after 08:00, and has no end.
constexpr tessel2_time kB1End = k0800 + 180;
constexpr tessel2_time kB2Start = k0800 + 300;

class BatchTimes : public BatchHost {
protected:
    struct Times {
        tessel2_status status;
        tessel2_time start;
        tessel2_time end;
    };

    // The outputs start at 77, so a call that writes neither of them is visible.
    Times TimesOf(tessel2_node node, const char* batch, tessel2_time time = k0800)
    {
        Times times{0, 77, 77};
        times.status = getBatchTimes(node, batch, time, &times.start, &times.end);
        return times;
    }

    std::vector<Cell> Active(tessel2_node node, tessel2_time from, tessel2_time to)
    {
        tessel2_vector vector = 0;
        EXPECT_EQ(getActiveBatches(node, from, to, &vector), TESSEL2_OK);
        // A missing vector turns into a single "no vector" cell, so the matcher prints a readable
        // mismatch instead of an empty list.
        return vector != 0 ? TakeCells(vector) : std::vector<Cell>{"no vector"};
    }
};

TEST_F(BatchTimes, AnEndedARunningAndAnUnknownBatch)
{
    // kPlantFields sets only the stop field; the statement below shows the start field as
    // 'Parameter Set Date'.
    const tessel2_node p1 = NodeOf(Open("Plant", "Plant", kPlantFields), "P1");
    // The log size before the calls, so EntriesAfter sees only the entries they add.
    const std::size_t logged = LogEntries(ConnectionLog("Plant")).size();
    struct Case {
        const char* batch;
        tessel2_time start;
        tessel2_time end;
    };
    // The time argument enters no statement.
    const Case cases[] = {{"B1", kB1Start, kB1End}, {"B2", kB2Start, -1}, {"B9", -1, -1}};
    for (const Case& c : cases) {
        // Each batch is asked at time 0 and at INT_MAX, and both give the same times.
        for (const tessel2_time time : {0, INT_MAX}) {
            const Times times = TimesOf(p1, c.batch, time);
            EXPECT_EQ(times.status, TESSEL2_OK) << c.batch;
            EXPECT_EQ(times.start, c.start) << c.batch;
            EXPECT_EQ(times.end, c.end) << c.batch;
        }
    }
    const std::string query = "SELECT PS_NAME AS BATCH_ID, d_param('Parameter Set Date') AS 'Start_Time', "
                              "d_param('Batch End') AS 'End_Time' from AG_D_DATA where AG_PATH='P1' and PS_NAME=";
    const std::vector<std::string> entries = EntriesAfter(ConnectionLog("Plant"), logged);
    // Six calls with two entries each (the executed query, then the outcome) give 12.
    ASSERT_EQ(entries.size(), 12u);
    // Entries 2 to 5 are the second B1 call and the first B2 call: found in both.
    EXPECT_THAT(std::vector<std::string>(entries.begin() + 2, entries.begin() + 6),
                ElementsAre("Information: OffsetGroup::GetBatchTimes: Executing query: " + query + "'B1';",
                            "Debug: OffsetGroup::GetBatchTimes: Query completed, found batch times in AG path: P1",
                            "Information: OffsetGroup::GetBatchTimes: Executing query: " + query + "'B2';",
                            "Debug: OffsetGroup::GetBatchTimes: Query completed, found batch times in AG path: P1"));
    // The last entry belongs to B9's second call, which finds nothing.
    EXPECT_EQ(entries.back(),
              "Debug: OffsetGroup::GetBatchTimes: Query completed, did NOT find batch times in AG path: P1");
    // Each call sends its own statement; nothing is cached between the two asks of a batch.
    EXPECT_EQ(BrowseSite::TakeTrace(), query + "'B1';\n" + query + "'B1';\n" + query + "'B2';\n" + query + "'B2';\n" +
                                           query + "'B9';\n" + query + "'B9';\n");
}

TEST_F(BatchTimes, ActiveBatchesOfAWindowEachListedOnce)
{
    const tessel2_node p1 = NodeOf(Open("Plant", "Plant", kPlantFields), "P1");
    const Cell b1 = BatchCell("B1", kB1Start, kB1End);
    const Cell b2 = BatchCell("B2", kB2Start, -1);
    struct Case {
        const char* name;
        tessel2_time from;
        tessel2_time to;
        std::vector<Cell> batches;
    };
    // The server sends a batch once per discrete parameter of it (seven rows
    // here); the host gets it once.
    const Case cases[] = {
        {"inside B1", kB1Start + 60, kB1Start + 240, {b1}},
        {"B1 up to its end", kB1End, kB1End, {b1}},
        {"between the batches, B2 running", kB1End + 1, kB1End + 1 + 3600, {b2}},
        {"start equal to end at B2's start", kB2Start, kB2Start, {b2}},
        {"a running batch a day later", kB2Start + 86400, kB2Start + 86400, {b2}},
        {"both", k0800, k0800 + 600, {b1, b2}},
        {"before any batch", k0800 - 7200, kB1Start - 1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(Active(p1, c.from, c.to), ElementsAreArray(c.batches)) << c.name;
    }
    // Clears the trace so that only the next call's statement is checked.
    BrowseSite::TakeTrace();
    const std::size_t logged = LogEntries(ConnectionLog("Plant")).size();
    Active(p1, kB1Start + 60, kB1Start + 240);
    // The window 08:01 to 08:04 (kB1Start + 60 to + 240) gives start <= '08:04:00' and end NULL or
    // >= '08:01:00'; it is an overlap test.
    const std::string query = "SELECT PS_NAME AS 'BATCH_ID', d_param('Parameter Set Date') AS 'Start_Time', "
                              "d_param('Batch End') AS 'End_Time' FROM ag_d_data WHERE AG_PATH='P1' AND "
                              "d_param('Parameter Set Date') <= '2024-03-01 08:04:00' AND (d_param('Batch End') IS "
                              "NULL OR d_param('Batch End') >= '2024-03-01 08:01:00');";
    EXPECT_EQ(BrowseSite::TakeTrace(), query + "\n");
    // A single call logs exactly two entries: the query, then its completion.
    EXPECT_THAT(EntriesAfter(ConnectionLog("Plant"), logged),
                ElementsAre("Information: OffsetGroup::GetActiveBatches: Executing query: " + query,
                            "Debug: OffsetGroup::GetActiveBatches: Query completed"));
}

// Times cross the interface as the low 32 bits of the adapter's 64-bit
// seconds; the active-batch cell carries them whole.
TEST_F(BatchTimes, CellsCarryDecimalSecondsAndTheHostGetsTheLow32Bits)
{
    // Epoch-near times: B1 runs 100 to 200 s after 1970-01-01 00:00:00, and Late starts in 2040
    // with no Finish row.
    BrowseSite::Execute("Empty", R"(
        DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; DELETE FROM AG_D_DATA;
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('Line', 1, 1);
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
          ('Line', 'Begin', 'date', 'D', NULL), ('Line', 'Finish', 'date', 'D', NULL);
        INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE) VALUES
          ('Line', 'Begin', 'B1', '1970-01-01 00:01:40', '1970-01-01 00:01:40'),
          ('Line', 'Finish', 'B1', '1970-01-01 00:01:40', '1970-01-01 00:03:20'),
          ('Line', 'Begin', 'Late', '2040-01-01 00:00:00', '2040-01-01 00:00:00');)");
    // Both fields are set, so the statements read d_param('Begin') and d_param('Finish').
    const tessel2_node line = NodeOf(Open("Line", "Empty",
                                          "    <setting key=\"StartTimeField\" value=\"Begin\" />\n"
                                          "    <setting key=\"StopTimeField\" value=\"Finish\" />\n"),
                                     "Line");
    const std::vector<Cell> cells = Active(line, 0, 1000);
    ASSERT_THAT(cells, ElementsAre(BatchCell("B1", 100, 200)));
    // "B1", NUL, "100", NUL, "200" is 2 + 1 + 3 + 1 + 3 = 10 characters.
    EXPECT_EQ(std::get<std::string>(cells[0]).size(), 10u);

    const Times b1 = TimesOf(line, "B1");
    EXPECT_EQ(b1.start, 100);
    EXPECT_EQ(b1.end, 200);
    // 2040-01-01 is 2208988800 seconds, beyond 32 bits; no Finish: -1.
    const Times late = TimesOf(line, "Late");
    EXPECT_EQ(late.status, TESSEL2_OK);
    // The low 32 bits read as signed: 2208988800 - 4294967296 = -2085978496.
    EXPECT_EQ(late.start, static_cast<tessel2_time>(2208988800LL - 4294967296LL));
    EXPECT_EQ(late.end, -1);
}

TEST_F(BatchTimes, ArgumentsAreCheckedBeforeAnyStatement)
{
    const tessel2_connection connection = Open("Plant", "Plant", kPlantFields);
    const tessel2_node p1 = NodeOf(connection, "P1");
    const tessel2_tag t1 = TagOf(connection, "P1", "T1");
    BrowseSite::TakeTrace();
    tessel2_time start = 77;
    tessel2_time end = 77;
    tessel2_vector vector = 77;
    struct Case {
        const char* name;
        tessel2_status status;
    };
    const Case cases[] = {
        {"times: zero node", getBatchTimes(0, "B1", k0800, &start, &end)},
        {"times: no batch", getBatchTimes(p1, nullptr, k0800, &start, &end)},
        {"times: negative time", getBatchTimes(p1, "B1", -1, &start, &end)},
        {"times: no start", getBatchTimes(p1, "B1", k0800, nullptr, &end)},
        {"times: no end", getBatchTimes(p1, "B1", k0800, &start, nullptr)},
        {"times: stale node", getBatchTimes(p1 ^ 0x01000000u, "B1", k0800, &start, &end)},
        {"times: a tag as node", getBatchTimes(t1, "B1", k0800, &start, &end)},
        {"active: zero node", getActiveBatches(0, k0800, k0800, &vector)},
        {"active: negative start", getActiveBatches(p1, -1, k0800, &vector)},
        {"active: negative end", getActiveBatches(p1, k0800, -1, &vector)},
        {"active: end before start", getActiveBatches(p1, k0800, k0800 - 1, &vector)},
        {"active: no slot", getActiveBatches(p1, k0800, k0800, nullptr)},
        {"active: stale node", getActiveBatches(p1 ^ 0x01000000u, k0800, k0800, &vector)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, TESSEL2_INVALID_ARGUMENT) << c.name;
    }
    // No rejected call wrote any output.
    EXPECT_EQ(start, 77);
    EXPECT_EQ(end, 77);
    EXPECT_EQ(vector, 77u);
    EXPECT_EQ(BrowseSite::TakeTrace(), "");
}

TEST_F(BatchTimes, TheClockCallsAnswerWithTheCurrentTime)
{
    const tessel2_connection connection = Open("Plant", "Plant");
    const tessel2_tag t1 = TagOf(connection, "P1", "T1");
    // The precise wall clock: time() may lag it by a tick.
    const auto seconds = [] {
        return static_cast<tessel2_time>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
    };
    // Brackets both calls between two clock reads: before <= now <= updated <= after shows each
    // call reads the clock, in call order.
    const tessel2_time before = seconds();
    tessel2_time now = -7;
    tessel2_time updated = -7;
    ASSERT_EQ(getCurrentTime(connection, &now), TESSEL2_OK);
    ASSERT_EQ(tagGetUpdateTime(t1, &updated), TESSEL2_OK);
    const tessel2_time after = seconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, updated);
    EXPECT_LE(updated, after);

    tessel2_time untouched = -7;
    EXPECT_EQ(getCurrentTime(0, &untouched), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(getCurrentTime(connection, nullptr), TESSEL2_INVALID_ARGUMENT);
    // A stale connection handle is refused like a zero one.
    EXPECT_EQ(getCurrentTime(connection ^ 0x01000000u, &untouched), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tagGetUpdateTime(0, &untouched), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tagGetUpdateTime(t1, nullptr), TESSEL2_INVALID_ARGUMENT);
    // A connection handle is not a tag.
    EXPECT_EQ(tagGetUpdateTime(connection, &untouched), TESSEL2_INVALID_ARGUMENT);
    // None of the rejected calls wrote `untouched`.
    EXPECT_EQ(untouched, -7);
    EXPECT_EQ(BrowseSite::TakeTrace(), "");
}

// In a zone with daylight saving, stored wall-clock texts read the same
// whatever was read before: a text of the repeated autumn hour is its first
// pass, and a window in the second pass takes the batches whose texts read
// as times inside it.
TEST_F(BatchTimes, TimesAroundTheChangesOfBerlinReadTheSameInEveryCall)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows C runtime takes only US daylight-saving dates from TZ";
#endif
    constexpr tessel2_time kAutumn = 1761436800;  // 2025-10-26 00:00:00 UTC; back at 01:00 UTC
    constexpr tessel2_time kSpring = 1743292800;  // 2025-03-30 00:00:00 UTC; on at 01:00 UTC
    // A runs 02:20 to 03:30 across the repeated hour, E runs 01:30 to 02:50, L starts at 02:55
    // with a NULL end, and S spans the spring change, 01:50 to 03:10.
    BrowseSite::Execute("Scratch", R"(
        DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; DELETE FROM AG_PS_PROPERTIES;
        DELETE FROM AG_C_DATA; DELETE FROM AG_D_DATA; DELETE FROM AG_R_DATA;
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('Z', 1, 1);
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
          ('Z', 'Start', 'date', 'D', NULL), ('Z', 'End', 'date', 'D', NULL);
        INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE) VALUES
          ('Z', 'Start', 'A', '2025-10-26 02:20:00', '2025-10-26 02:20:00'),
          ('Z', 'End', 'A', '2025-10-26 02:20:00', '2025-10-26 03:30:00'),
          ('Z', 'Start', 'E', '2025-10-26 01:30:00', '2025-10-26 01:30:00'),
          ('Z', 'End', 'E', '2025-10-26 01:30:00', '2025-10-26 02:50:00'),
          ('Z', 'Start', 'L', '2025-10-26 02:55:00', '2025-10-26 02:55:00'),
          ('Z', 'End', 'L', '2025-10-26 02:55:00', NULL),
          ('Z', 'Start', 'S', '2025-03-30 01:50:00', '2025-03-30 01:50:00'),
          ('Z', 'End', 'S', '2025-03-30 01:50:00', '2025-03-30 03:10:00');)");
    const tessel2_connection connection =
        Open("Scratch", "Scratch",
             "    <setting key=\"StartTimeField\" value=\"Start\" />\n"
             "    <setting key=\"StopTimeField\" value=\"End\" />\n");
    const tessel2_node zone = NodeOf(connection, "Z");
    // The rest of the test reads and writes local texts in Europe/Berlin.
    ScopedTimeZone berlin("Europe/Berlin");

    // A started at 02:20 of the first pass (00:20 UTC) and ended at 03:30
    // (02:30 UTC); E ended at 02:50 of the first pass (00:50 UTC).
    const std::string a = BatchCell("A", kAutumn + 1200, kAutumn + 9000);
    // Two rounds show that the earlier reads do not change how the repeated hour is read.
    for (int round = 0; round < 2; ++round) {
        // The window 02:40 to 02:50 of the second pass (01:40 to 01:50 UTC):
        // A and the running L (from 02:55 of the first pass) are active; E
        // ended before it.
        EXPECT_THAT(Active(zone, kAutumn + 6000, kAutumn + 6600),
                    ::testing::UnorderedElementsAre(a, BatchCell("L", kAutumn + 3300, -1)));
        const Times times = TimesOf(zone, "A");
        EXPECT_EQ(times.start, kAutumn + 1200);
        EXPECT_EQ(times.end, kAutumn + 9000);
        // Spring: 01:50 CET to 03:10 CEST.
        EXPECT_THAT(Active(zone, kSpring + 3000, kSpring + 3600),
                    ElementsAre(BatchCell("S", kSpring + 3000, kSpring + 4200)));
        // E's 02:50 reads as the first pass, 00:50 UTC, which is kAutumn + 3000.
        EXPECT_EQ(TimesOf(zone, "E").end, kAutumn + 3000);
    }
    // No text reads inside the second-pass window, since every 02:xx text is its first pass. The
    // end bound is therefore the last text at or before it, 02:59:59, and the start bound the
    // first text after it, 03:00:00. E's 02:50 end falls out, while A and L stay in.
    EXPECT_THAT(BrowseSite::TakeTrace(),
                ::testing::HasSubstr("AND d_param('Start') <= '2025-10-26 02:59:59' AND (d_param('End') IS NULL OR "
                                     "d_param('End') >= '2025-10-26 03:00:00');\n"));
}

}  // namespace
