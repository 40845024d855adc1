// The current and historical reads through the exports, against the small
// plant dataset of the emulator, with the statements checked in its trace.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostTest.h"

namespace {

using namespace tessel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A Cell built with no value; the tests expect it wherever a tag has no value at the read time,
// whether from a NULL in the store or from no row at all.
const Cell kEmpty;

// Empties the scratch source and fills it with `rows` (SQL).
void FillScratch(const std::string& rows)
{
    // The six deletes and `rows` go to one Execute, so each test that calls FillScratch starts
    // from empty tables and sees only its own rows. The adjacent literals join into one literal
    // before `+ rows` makes a std::string, so the rows land after the last semicolon.
    BrowseSite::Execute("Scratch", "DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; "
                                   "DELETE FROM AG_PS_PROPERTIES; DELETE FROM AG_C_DATA; DELETE FROM AG_D_DATA; "
                                   "DELETE FROM AG_R_DATA;" +
                                       rows);
}

// Test fixture for the read exports. SetUp opens a connection to the plant dataset, and the
// helpers wrap readCurrent and readHistoricalEx so each test compares plain Cell rows. Tests that
// need their own rows fill the scratch source and open a second connection themselves.
class Read : public HostTest {
protected:
    // Every test of this fixture starts with connection_ open on "Plant"; the scratch tests open
    // another connection and leave this one unused.
    void SetUp() override { connection_ = Open("Plant", "Plant"); }

    // Looks a tag up through the fixture's connection; the scratch tests call HostTest::TagOf with
    // their own connection instead.
    tessel2_tag TagOf(const std::string& path, const std::string& name)
    {
        return HostTest::TagOf(connection_, path, name);
    }

    // Reads the current value of each tag into one vector and converts it to Cells. A status other
    // than TESSEL2_OK is recorded as a failure, but the test goes on. A handle still 0 becomes an
    // empty row, so the caller's ElementsAre fails on its length and TakeCells never gets handle
    // 0.
    std::vector<Cell> Current(const std::vector<tessel2_tag>& tags)
    {
        tessel2_vector vector = 0;
        EXPECT_EQ(readCurrent(connection_, tags.data(), static_cast<uint32_t>(tags.size()), &vector), TESSEL2_OK);
        return vector != 0 ? TakeCells(vector) : std::vector<Cell>();
    }

    // Reads a grid of `points` rows at start, start + interval and so on, each row holding one
    // cell per tag. For example, start 08:00, interval 60 and points 4 ask for 08:00, 08:01, 08:02
    // and 08:03.
    std::vector<std::vector<Cell>> Historical(const std::vector<tessel2_tag>& tags, tessel2_time start,
                                              tessel2_time interval, uint32_t points)
    {
        // The slots are value-initialised to 0, so a slot the export leaves unset is seen as no
        // row in the loop below.
        std::vector<tessel2_vector> rows(points);
        EXPECT_EQ(readHistoricalEx(connection_, tags.data(), static_cast<uint32_t>(tags.size()), start, interval,
                                   points, rows.data()),
                  TESSEL2_OK);
        std::vector<std::vector<Cell>> cells;
        for (tessel2_vector row : rows) {
            // Each handle is taken into Cells; a 0 slot becomes an empty row rather than a call on
            // handle 0.
            cells.push_back(row != 0 ? TakeCells(row) : std::vector<Cell>());
        }
        return cells;
    }

    // Stays 0 until SetUp runs.
    tessel2_connection connection_ = 0;
};

// The grid is read with two statements, both filtered on T2, the last tag. The latest row at or
// before the start gives the first point. The rows after the start, up to start + points ×
// interval (08:00 + 4 × 60 s = 08:04), give the rest.
TEST_F(Read, TheHistoricalWorkedExample)
{
    const std::vector<tessel2_tag> tags = {TagOf("P1", "T1"), TagOf("P1", "T2")};
    // Drains the statements of the tag lookups, so the exact comparison below sees only the read's
    // own statements.
    BrowseSite::TakeTrace();
    EXPECT_THAT(Historical(tags, k0800, 60, 4),
                ElementsAre(ElementsAre(1.5f, 10.0f), ElementsAre(2.5f, 20.0f), ElementsAre(3.5f, 30.0f),
                            ElementsAre(4.5f, 40.0f)));
    EXPECT_EQ(BrowseSite::TakeTrace(),
              "SELECT TOP 1 TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' "
              "AND TIME<='2024-03-01 08:00:00' ORDER BY TIME DESC;\n"
              "SELECT TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND "
              "TIME<='2024-03-01 08:04:00' AND TIME>'2024-03-01 08:00:00' ORDER BY TIME ASC;\n");
}

TEST_F(Read, TheCurrentWorkedExampleAndTheOrderOfItsTags)
{
    const tessel2_tag t1 = TagOf("P1", "T1");
    const tessel2_tag t2 = TagOf("P1", "T2");
    BrowseSite::TakeTrace();
    // Both tags at the last end timestamp of T2 (08:06), where T1 is NULL.
    EXPECT_THAT(Current({t1, t2}), ElementsAre(kEmpty, 70.0f));
    // The read time is not a stored time but the latest T2_End Timestamp date value in AG_D_DATA.
    // The last tag of the request decides both the parameter the rows are filtered on and whose
    // end timestamp is used.
    EXPECT_EQ(BrowseSite::TakeTrace(),
              "SELECT N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND "
              "TIME=(SELECT MAX(DATE_VALUE) FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='T2_End Timestamp');\n");
    // Reordered, T1 chooses the time: it has no end timestamp, so no row.
    EXPECT_THAT(Current({t2, t1}), ElementsAre(kEmpty, kEmpty));
    // Only the filter part is checked: with T1 last, both the row filter and the end timestamp
    // move to T1.
    EXPECT_THAT(BrowseSite::TakeTrace(), HasSubstr("PARAMETER='T1' AND TIME=(SELECT MAX(DATE_VALUE) FROM AG_D_DATA "
                                                   "WHERE AG_PATH='P1' AND PARAMETER='T1_End Timestamp');\n"));
}

// Each kind of tag gets its own statement. A continuous text reads TEXT_VALUE at its end
// timestamp. A date parameter reads DATE_VALUE, and a discrete number reads N_PARAM, both at the
// node's latest PS_DATE in AG_PS_PROPERTIES.
TEST_F(Read, CurrentTextsDatesAndDiscreteValues)
{
    const std::vector<tessel2_tag> tags = {TagOf("P1", "S1"), TagOf("P1", "Parameter Set Date"),
                                           TagOf("P1", "Operator"), TagOf("P1", "Seed"), TagOf("P2", "Lot")};
    BrowseSite::TakeTrace();
    // The text holding an apostrophe comes back as stored, and the tag of node P2 fills its own
    // last cell.
    EXPECT_THAT(Current(tags), ElementsAre("Growth", "2024-03-01 08:05:00", "O'Brien", 2.0f, "LOT-7"));
    // Taken once, because TakeTrace also empties the trace, and the three checks share it.
    const std::string trace = BrowseSite::TakeTrace();
    EXPECT_THAT(trace, HasSubstr("SELECT TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='S1' AND "
                                 "TIME=(SELECT MAX(DATE_VALUE) FROM AG_D_DATA WHERE AG_PATH='P1' AND "
                                 "PARAMETER='S1_End Timestamp');\n"));
    EXPECT_THAT(trace, HasSubstr("SELECT DATE_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Parameter Set "
                                 "Date' AND PS_DATE=(SELECT MAX(PS_DATE) FROM AG_PS_PROPERTIES WHERE "
                                 "AG_PATH='P1');\n"));
    EXPECT_THAT(trace, HasSubstr("SELECT N_PARAM('Seed') FROM AG_D_DATA WHERE AG_PATH='P1' AND PS_DATE=(SELECT "
                                 "MAX(PS_DATE) FROM AG_PS_PROPERTIES WHERE AG_PATH='P1');\n"));
}

TEST_F(Read, ATagWithAnEmptyNameIsAColumnOfItsOwn)
{
    // Node U holds the continuous tags '' and T1 of one offset group, and node V the discrete tags
    // '' and Dose of batch B1. T1 has an end timestamp, so the current read of U has a time to
    // read at.
    FillScratch(R"(
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('U', 1, 1), ('V', 1, 1);
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
          ('U', '', 'double', 'C', 'G'), ('U', 'T1', 'double', 'C', 'G'),
          ('V', '', 'double', 'D', NULL), ('V', 'Dose', 'double', 'D', NULL);
        INSERT INTO AG_PS_PROPERTIES (AG_PATH, PS_NAME, PS_DATE) VALUES ('V', 'B1', '2024-03-01 08:00:00');
        INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) VALUES
          ('U', '', '2024-03-01 08:00:00', 7.5), ('U', 'T1', '2024-03-01 08:00:00', 1.5);
        INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, NUMBER_VALUE) VALUES
          ('U', 'T1_End Timestamp', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:00:00', NULL),
          ('V', '', 'B1', '2024-03-01 08:00:00', NULL, 4.0),
          ('V', 'Dose', 'B1', '2024-03-01 08:00:00', NULL, 2.5);)");
    const tessel2_connection scratch = Open("Scratch", "Scratch");
    const std::vector<tessel2_tag> tags = {HostTest::TagOf(scratch, "U", ""), HostTest::TagOf(scratch, "U", "T1"),
                                           HostTest::TagOf(scratch, "V", ""), HostTest::TagOf(scratch, "V", "Dose")};
    BrowseSite::TakeTrace();
    tessel2_vector vector = 0;
    // ASSERT stops the test if the read fails, so TakeCells never gets a 0 handle.
    ASSERT_EQ(readCurrent(scratch, tags.data(), 4, &vector), TESSEL2_OK);
    // The unnamed tags read 7.5 and 4.0 as columns of their own, beside T1 and Dose.
    EXPECT_THAT(TakeCells(vector), ElementsAre(7.5f, 1.5f, 4.0f, 2.5f));
    const std::string trace = BrowseSite::TakeTrace();
    // N_PARAM('') becomes a column like any other, while the row filter and the end timestamp
    // still come from T1, the last tag of U.
    EXPECT_THAT(trace, HasSubstr("SELECT N_PARAM(''),N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='U' AND "
                                 "PARAMETER='T1' AND TIME=(SELECT MAX(DATE_VALUE) FROM AG_D_DATA WHERE AG_PATH='U' "
                                 "AND PARAMETER='T1_End Timestamp');\n"));
    // The discrete read of V filters only on the node's latest PS_DATE, so the '' parameter needs
    // no filter of its own.
    EXPECT_THAT(trace, HasSubstr("SELECT N_PARAM(''),N_PARAM('Dose') FROM AG_D_DATA WHERE AG_PATH='V' AND "
                                 "PS_DATE=(SELECT MAX(PS_DATE) FROM AG_PS_PROPERTIES WHERE AG_PATH='V');\n"));
}

TEST_F(Read, DiscreteAndReplicateTagsOnAGridCarryTheirBatchValuesForward)
{
    // Date parameters hold their value in DATE_VALUE alone, as the server
    // keeps them. Every date value of a batch times its values: B1 from
    // 08:00, B2 from 08:05 (the harvest dates lie outside the window).
    FillScratch(R"(
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('U', 1, 1);
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
          ('U', 'Start', 'date', 'D', NULL), ('U', 'End', 'date', 'D', NULL), ('U', 'Harvest', 'date', 'D', NULL),
          ('U', 'Op', 'string', 'D', NULL), ('U', 'Dose', 'double', 'D', NULL), ('U', 'Rep', 'double', 'R', NULL);
        INSERT INTO AG_PS_PROPERTIES (AG_PATH, PS_NAME, PS_DATE) VALUES
          ('U', 'B1', '2024-03-01 08:00:00'), ('U', 'B2', '2024-03-01 08:05:00');
        INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, NUMBER_VALUE, TEXT_VALUE) VALUES
          ('U', 'Start', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:00:00', NULL, NULL),
          ('U', 'End', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:03:00', NULL, NULL),
          ('U', 'Harvest', 'B1', '2024-03-01 08:00:00', '2024-03-02 10:00:00', NULL, NULL),
          ('U', 'Op', 'B1', '2024-03-01 08:00:00', NULL, NULL, 'Ann'),
          ('U', 'Dose', 'B1', '2024-03-01 08:00:00', NULL, 3.25, NULL),
          ('U', 'Rep', 'B1', '2024-03-01 08:00:00', NULL, 4.0, NULL),
          ('U', 'Start', 'B2', '2024-03-01 08:05:00', '2024-03-01 08:05:00', NULL, NULL),
          ('U', 'End', 'B2', '2024-03-01 08:05:00', NULL, NULL, NULL),
          ('U', 'Harvest', 'B2', '2024-03-01 08:05:00', '2024-03-03 11:30:00', NULL, NULL),
          ('U', 'Op', 'B2', '2024-03-01 08:05:00', NULL, NULL, 'Bo'),
          ('U', 'Dose', 'B2', '2024-03-01 08:05:00', NULL, NULL, NULL),
          ('U', 'Rep', 'B2', '2024-03-01 08:05:00', NULL, 9.5, NULL);)");
    const tessel2_connection scratch = Open("Scratch", "Scratch");
    std::vector<tessel2_tag> tags;
    // The order of the tags sets the order of the cells in each row: Harvest, Start, Op, Dose,
    // Rep.
    for (const char* name : {"Harvest", "Start", "Op", "Dose", "Rep"}) {
        tags.push_back(HostTest::TagOf(scratch, "U", name));
    }
    BrowseSite::TakeTrace();
    std::vector<tessel2_vector> rows(9, 0);
    // Starting at k0800 - 60 = 07:59 with nine 60-second steps asks for 07:59 through 08:07. The
    // statements cover up to 07:59 + 9 × 60 s = 08:08.
    ASSERT_EQ(readHistoricalEx(scratch, tags.data(), 5, k0800 - 60, 60, 9, rows.data()), TESSEL2_OK);
    // Row 0 at 07:59 comes before B1's earliest date value at 08:00, so every cell is empty.
    const std::vector<Cell> none = {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
    const std::vector<Cell> b1 = {"2024-03-02 10:00:00", "2024-03-01 08:00:00", "Ann", 3.25f, 4.0f};
    const std::vector<Cell> b2 = {"2024-03-03 11:30:00", "2024-03-01 08:05:00", "Bo", kEmpty, 9.5f};
    // Rows 1 to 5 (08:00 to 08:04) carry B1 even past B1's End value of 08:03, because that date
    // value times B1 as well. Rows 6 to 8 (08:05 to 08:07) carry B2, and B2's NULL Dose reads
    // empty rather than keeping B1's 3.25.
    const std::vector<std::vector<Cell>> expected = {none, b1, b1, b1, b1, b1, b2, b2, b2};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The streamed row index tells which grid time differs.
        EXPECT_EQ(TakeCells(rows[i]), expected[i]) << "row " << i;
    }
    // The batch times come from a self-join of AG_D_DATA. The `a` side gives every date value of
    // the node inside the window, and the `b` side gives the Harvest value of the same batch name,
    // in ascending time.
    EXPECT_THAT(BrowseSite::TakeTrace(),
                HasSubstr("SELECT a.DATE_VALUE, b.DATE_VALUE FROM SCHEMA.OAUSER.AG_D_DATA a, SCHEMA.OAUSER.AG_D_DATA "
                          "b WHERE a.AG_PATH='U' AND b.PARAMETER='Harvest' AND a.AG_PATH=b.AG_PATH AND "
                          "a.PS_NAME=b.PS_NAME AND a.DATE_VALUE<='2024-03-01 08:08:00' AND a.DATE_VALUE>'2024-03-01 "
                          "07:59:00' ORDER BY a.DATE_VALUE ASC;\n"));
}

// A grid across the changes of daylight saving in Berlin. Stored texts of
// the repeated autumn hour read as its first pass; a window that starts or
// ends in the second pass still takes every text that reads as a time
// inside it.
TEST_F(Read, GridsAcrossTheChangesOfBerlinPlaceEveryRowByItsTime)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows C runtime takes only US daylight-saving dates from TZ";
#endif
    constexpr tessel2_time kAutumn = 1761436800;  // 2025-10-26 00:00:00 UTC; back at 01:00 UTC
    constexpr tessel2_time kSpring = 1743292800;  // 2025-03-30 00:00:00 UTC; on at 01:00 UTC
    FillScratch(R"(
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('Z', 1, 1);
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
          ('Z', 'Temp', 'double', 'C', 'G'), ('Z', 'State', 'string', 'C', 'G');
        INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE) VALUES
          ('Z', 'Temp', '2025-10-26 01:40:00', 1, NULL), ('Z', 'State', '2025-10-26 01:40:00', NULL, 'a'),
          ('Z', 'Temp', '2025-10-26 02:10:00', 2, NULL), ('Z', 'State', '2025-10-26 02:10:00', NULL, 'b'),
          ('Z', 'Temp', '2025-10-26 02:40:00', 3, NULL), ('Z', 'State', '2025-10-26 02:40:00', NULL, 'c'),
          ('Z', 'Temp', '2025-10-26 02:55:00', 4, NULL), ('Z', 'State', '2025-10-26 02:55:00', NULL, 'd'),
          ('Z', 'Temp', '2025-10-26 03:10:00', 5, NULL), ('Z', 'State', '2025-10-26 03:10:00', NULL, 'e'),
          ('Z', 'Temp', '2025-10-26 03:40:00', 6, NULL), ('Z', 'State', '2025-10-26 03:40:00', NULL, 'f'),
          ('Z', 'Temp', '2025-03-30 01:40:00', 11, NULL), ('Z', 'State', '2025-03-30 01:40:00', NULL, 'p'),
          ('Z', 'Temp', '2025-03-30 03:10:00', 12, NULL), ('Z', 'State', '2025-03-30 03:10:00', NULL, 'q'),
          ('Z', 'Temp', '2025-03-30 03:40:00', 13, NULL), ('Z', 'State', '2025-03-30 03:40:00', NULL, 'r');)");
    const tessel2_connection scratch = Open("Scratch", "Scratch");
    const std::vector<tessel2_tag> tags = {HostTest::TagOf(scratch, "Z", "Temp"),
                                           HostTest::TagOf(scratch, "Z", "State")};
    // Set before the reads, so they turn the stored local texts into times by Berlin's rules.
    ScopedTimeZone berlin("Europe/Berlin");
    // Same as Historical, but on the scratch connection with its two tags.
    const auto read = [&](tessel2_time start, tessel2_time interval, uint32_t points) {
        std::vector<tessel2_vector> rows(points, 0);
        EXPECT_EQ(readHistoricalEx(scratch, tags.data(), 2, start, interval, points, rows.data()), TESSEL2_OK);
        std::vector<std::vector<Cell>> cells;
        for (tessel2_vector row : rows) {
            cells.push_back(row != 0 ? TakeCells(row) : std::vector<Cell>());
        }
        return cells;
    };
    BrowseSite::TakeTrace();
    // 02:50 of the first pass to 02:20 of the second (00:50 to 01:20 UTC):
    // the texts up to 02:59:59 read as times in the window.
    EXPECT_THAT(read(kAutumn + 3000, 600, 3),
                ElementsAre(ElementsAre(3.0f, "c"), ElementsAre(4.0f, "d"), ElementsAre(4.0f, "d")));
    // The lower bound is the start text, 02:50. The end, 01:20 UTC, falls in the second pass, so
    // the upper bound becomes 02:59:59, the last text whose first-pass reading is still inside the
    // window.
    EXPECT_THAT(BrowseSite::TakeTrace(),
                HasSubstr("SELECT TIME,N_PARAM('Temp') FROM AG_C_DATA WHERE AG_PATH='Z' AND PARAMETER='Temp' AND "
                          "TIME<='2025-10-26 02:59:59' AND TIME>'2025-10-26 02:50:00' ORDER BY TIME ASC;\n"));
    // From 02:10 of the second pass (01:10 UTC): the last text before it is
    // 02:55 of the first pass.
    EXPECT_THAT(read(kAutumn + 4200, 1800, 3),
                ElementsAre(ElementsAre(4.0f, "d"), ElementsAre(4.0f, "d"), ElementsAre(5.0f, "e")));
    // A start in the second pass makes the prior statement look at or before 02:59:59, so it finds
    // 02:55 of the first pass.
    EXPECT_THAT(BrowseSite::TakeTrace(),
                HasSubstr("SELECT TOP 1 TIME,N_PARAM('Temp') FROM AG_C_DATA WHERE AG_PATH='Z' AND PARAMETER='Temp' "
                          "AND TIME<='2025-10-26 02:59:59' ORDER BY TIME DESC;\n"));
    // Half-hourly across the whole change, 00:30 to 02:30 UTC.
    EXPECT_THAT(read(kAutumn + 1800, 1800, 5),
                ElementsAre(ElementsAre(2.0f, "b"), ElementsAre(4.0f, "d"), ElementsAre(4.0f, "d"),
                            ElementsAre(4.0f, "d"), ElementsAre(5.0f, "e")));
    // Spring, 00:30 to 02:00 UTC: 01:40 CET, then 03:10 and 03:40 CEST.
    EXPECT_THAT(read(kSpring + 1800, 1800, 4),
                ElementsAre(ElementsAre(kEmpty, kEmpty), ElementsAre(11.0f, "p"), ElementsAre(12.0f, "q"),
                            ElementsAre(13.0f, "r")));
    // The start, 00:30 UTC, reads as 01:30. The end, 00:30 + 4 × 1800 s = 02:30 UTC, reads as
    // 04:30 CEST, an hour more than the span in UTC because the clocks skip from 02:00 to 03:00.
    EXPECT_THAT(BrowseSite::TakeTrace(),
                HasSubstr("TIME<='2025-03-30 04:30:00' AND TIME>'2025-03-30 01:30:00' ORDER BY TIME ASC;\n"));
}

// Where the server stores local time, every parameter sampled through the
// repeated autumn hour holds two rows per text there, in stored order. Each
// row of the filter tag takes the values of the same occurrence, its texts
// read as the first pass, and the later row of a slot wins; a tag holding a
// text more often than the filter tag is a key held twice.
TEST_F(Read, TheRepeatedAutumnHourPairsItsRowsByOccurrence)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows C runtime takes only US daylight-saving dates from TZ";
#endif
    constexpr tessel2_time kAutumn = 1729987200;  // 2024-10-27 00:00:00 UTC; back at 01:00 UTC
    // The second pass of B reads lower than the first: an order of rows by
    // value would differ from the stored one.
    const std::string rows = R"(
          ('A', '2024-10-27 01:00:00', 0.5), ('B', '2024-10-27 01:00:00', 9),
          ('A', '2024-10-27 01:40:00', 1), ('B', '2024-10-27 01:40:00', 10),
          ('A', '2024-10-27 02:00:00', 2), ('B', '2024-10-27 02:00:00', 20),
          ('A', '2024-10-27 02:20:00', 3), ('B', '2024-10-27 02:20:00', 30),
          ('A', '2024-10-27 02:40:00', 4), ('B', '2024-10-27 02:40:00', 40),
          ('A', '2024-10-27 02:00:00', 5), ('B', '2024-10-27 02:00:00', 15),
          ('A', '2024-10-27 02:20:00', 6), ('B', '2024-10-27 02:20:00', 25),
          ('A', '2024-10-27 02:40:00', 7), ('B', '2024-10-27 02:40:00', 35),
          ('A', '2024-10-27 03:00:00', 8), ('B', '2024-10-27 03:00:00', 45))";
    std::string paths;
    // The same rows are written for the nodes Z and Y, each tuple prefixed with the node's path.
    for (const char* path : {"Z", "Y"}) {
        std::string pathRows = rows;
        // Inserts "'Z', " after each opening parenthesis, turning ('A', ... into ('Z', 'A', ....
        // The step at += 5 moves past the inserted text, whose length is 5 only for a
        // one-character path.
        for (std::size_t at = pathRows.find("('"); at != std::string::npos; at = pathRows.find("('", at + 1)) {
            pathRows.insert(at + 1, std::string("'") + path + "', ");
            at += 5;
        }
        paths += "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) VALUES" + pathRows + ";\n";
    }
    // Y also gets a third A row at 02:20, one more than its B holds, which makes Y's A a key held
    // twice.
    FillScratch(R"(
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('Z', 1, 1), ('Y', 1, 1);
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
          ('Z', 'A', 'double', 'C', 'G'), ('Z', 'B', 'double', 'C', 'G'),
          ('Y', 'A', 'double', 'C', 'G'), ('Y', 'B', 'double', 'C', 'G');
        )" + paths + R"(
        INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) VALUES
          ('Y', 'A', '2024-10-27 02:20:00', 6.5);)");
    const tessel2_connection scratch = Open("Scratch", "Scratch");
    ScopedTimeZone berlin("Europe/Berlin");
    // B is the filter tag: the last double tag of the request.
    const std::vector<tessel2_tag> tags = {HostTest::TagOf(scratch, "Z", "A"), HostTest::TagOf(scratch, "Z", "B")};
    std::vector<tessel2_vector> grid(7, 0);
    // 23:30 to 01:30 UTC every 20 minutes; the window's texts reach 02:59:59.
    ASSERT_EQ(readHistoricalEx(scratch, tags.data(), 2, kAutumn - 1800, 1200, 7, grid.data()), TESSEL2_OK);
    // Rows 3 and 4 (00:30 and 00:50 UTC) take the later rows of 02:20 and 02:40. Rows 5 and 6
    // (01:10 and 01:30 UTC) keep 7 and 35, because 03:00 reads as 02:00 UTC.
    const std::vector<std::vector<Cell>> expected = {
        {0.5f, 9.0f},   // 01:00 CEST, the prior row
        {1.0f, 10.0f},  // 01:40 CEST
        {5.0f, 15.0f},  // both 02:00 read as 00:00 UTC: the second pass is the later row
        {6.0f, 25.0f}, {7.0f, 35.0f}, {7.0f, 35.0f}, {7.0f, 35.0f}};
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(TakeCells(grid[i]), expected[i]) << "row " << i;
    }
    // A single time in the second pass: the last stored row of 02:40.
    tessel2_vector single = 0;
    // kAutumn + 5400 is 01:30 UTC, 02:30 CET of the second pass. The text 02:40 reads as 00:40
    // UTC, and its later stored row, 7 and 35, wins.
    ASSERT_EQ(readHistorical(scratch, tags.data(), 2, kAutumn + 5400, &single), TESSEL2_OK);
    EXPECT_THAT(TakeCells(single), ElementsAre(7.0f, 35.0f));

    const std::vector<tessel2_tag> twice = {HostTest::TagOf(scratch, "Y", "A"), HostTest::TagOf(scratch, "Y", "B")};
    // Counted before the read, so the check after it can find a new entry.
    const std::size_t before = LogMessages(ConnectionLog("Scratch")).size();
    // Resets every slot to 0, so Each(0u) below shows that the failed read wrote no handle.
    grid.assign(7, 0);
    // The same window on Y: A's three rows at 02:20 against B's two fail the whole read.
    EXPECT_EQ(readHistoricalEx(scratch, twice.data(), 2, kAutumn - 1800, 1200, 7, grid.data()), TESSEL2_FAILED);
    EXPECT_THAT(grid, ::testing::Each(0u));
    const std::vector<std::string> log = LogMessages(ConnectionLog("Scratch"));
    ASSERT_GT(log.size(), before);
    // The last entry names the offset group's historical read and the parameter held twice.
    EXPECT_THAT(log.back(),
                ::testing::AllOf(::testing::StartsWith("OffsetGroup::ReadHistoricalData: Exception caught:"),
                                 HasSubstr("Cardinality violation: N_PARAM('A')")));
}

TEST_F(Read, ASingleTimeIsTheLastValueAtOrBeforeIt)
{
    const std::vector<tessel2_tag> tags = {TagOf("P1", "T1"), TagOf("P1", "T2")};
    tessel2_vector row = 0;
    // k0800 + 90 is 08:01:30, and the latest rows at or before it are those of 08:01.
    ASSERT_EQ(readHistorical(connection_, tags.data(), 2, k0800 + 90, &row), TESSEL2_OK);
    EXPECT_THAT(TakeCells(row), ElementsAre(2.5f, 20.0f));
    // k0800 - 3600 is 07:00, before any stored row, so both cells are empty.
    ASSERT_EQ(readHistorical(connection_, tags.data(), 2, k0800 - 3600, &row), TESSEL2_OK);
    EXPECT_THAT(TakeCells(row), ElementsAre(kEmpty, kEmpty));
    // One point: only the prior statements run.
    EXPECT_THAT(BrowseSite::TakeTrace(), ::testing::Not(HasSubstr("ORDER BY TIME ASC")));
}

TEST_F(Read, GridSlotsTakeTheirLatestRowAndAZeroIntervalRepeatsTheFirstRow)
{
    const tessel2_tag t1 = TagOf("P1", "T1");
    // Slot 08:04-08:06 holds 6.5 at 08:05 and NULL at 08:06: the NULL wins.
    EXPECT_THAT(Historical({t1}, k0800 + 240, 120, 2), ElementsAre(ElementsAre(5.5f), ElementsAre(kEmpty)));
    // Between grid times: 08:00:30, 08:01:30 take 08:00 and 08:01.
    EXPECT_THAT(Historical({t1}, k0800 + 30, 60, 3),
                ElementsAre(ElementsAre(1.5f), ElementsAre(2.5f), ElementsAre(3.5f)));
    // An interval of 0 puts all three points at k0800 + 60 = 08:01, so each row repeats 2.5.
    EXPECT_THAT(Historical({t1}, k0800 + 60, 0, 3),
                ElementsAre(ElementsAre(2.5f), ElementsAre(2.5f), ElementsAre(2.5f)));
}

TEST_F(Read, TagsOfSeveralGroupsAndNodesFillTheirOwnColumns)
{
    // T3 is asked for twice, and both of its cells read 200; its statement selects N_PARAM('T3')
    // twice.
    const std::vector<tessel2_tag> tags = {TagOf("P1", "T3"), TagOf("P1", "S1"), TagOf("P2", "Lot"),
                                           TagOf("P1", "T1"), TagOf("P1", "Operator"), TagOf("P1", "T3")};
    BrowseSite::TakeTrace();
    // At 08:02:30: T3 of offset group G2, S1 and T1 of G1; the discrete
    // values are timed by the date values of their batch (B1 08:00-08:03).
    const auto rows = Historical(tags, k0800 + 150, 60, 1);
    // At k0800 + 150 = 08:02:30, T1 reads 3.5 and Operator reads "Ann" from batch B1. P2's Lot has
    // no value at this time.
    EXPECT_THAT(rows, ElementsAre(ElementsAre(200.0f, "Growth", kEmpty, 3.5f, "Ann", 200.0f)));
    const std::string trace = BrowseSite::TakeTrace();
    // T1 gets a numeric statement of its own, because S1 in the same group is a text and is read
    // separately from TEXT_VALUE.
    EXPECT_THAT(trace, HasSubstr("SELECT TOP 1 TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P1' AND "
                                 "PARAMETER='T1' AND TIME<='2024-03-01 08:02:30' ORDER BY TIME DESC;\n"));
    EXPECT_THAT(trace, HasSubstr("SELECT TOP 1 TIME,N_PARAM('T3'),N_PARAM('T3') FROM AG_C_DATA WHERE "
                                 "AG_PATH='P1' AND PARAMETER='T3' AND"));
    EXPECT_THAT(trace, HasSubstr("SELECT TOP 1 TIME, TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='P1' AND "
                                 "PARAMETER='S1' AND TIME<='2024-03-01 08:02:30' ORDER BY TIME DESC;\n"));
    // A discrete text at a single point uses the self-join with TOP 1, descending, which takes the
    // batch of the latest date value at or before the time.
    EXPECT_THAT(trace, HasSubstr("SELECT TOP 1 a.DATE_VALUE, b.TEXT_VALUE FROM SCHEMA.OAUSER.AG_D_DATA a, "
                                 "SCHEMA.OAUSER.AG_D_DATA b WHERE a.AG_PATH='P1' AND b.PARAMETER='Operator' AND "
                                 "a.AG_PATH=b.AG_PATH AND a.PS_NAME=b.PS_NAME AND a.DATE_VALUE<='2024-03-01 "
                                 "08:02:30' ORDER BY a.DATE_VALUE DESC;\n"));
}

// A key held by two rows is the server's cardinality error, but only for a
// read whose rows meet it: the range before it still reads.
TEST_F(Read, AValueStoredTwiceFailsOnlyTheReadsThatMeetIt)
{
    // A's row at 08:02 is inserted twice, while B holds each time once.
    FillScratch(R"(
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('U', 1, 1);
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
          ('U', 'A', 'double', 'C', 'G'), ('U', 'B', 'double', 'C', 'G');
        INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) VALUES
          ('U', 'A', '2024-03-01 08:00:00', 1), ('U', 'B', '2024-03-01 08:00:00', 10),
          ('U', 'A', '2024-03-01 08:01:00', 2), ('U', 'B', '2024-03-01 08:01:00', 20),
          ('U', 'A', '2024-03-01 08:02:00', 3), ('U', 'A', '2024-03-01 08:02:00', 3),
          ('U', 'B', '2024-03-01 08:02:00', 30),
          ('U', 'A', '2024-03-01 08:03:00', 4), ('U', 'B', '2024-03-01 08:03:00', 40);)");
    const tessel2_connection scratch = Open("Scratch", "Scratch");
    const std::vector<tessel2_tag> tags = {HostTest::TagOf(scratch, "U", "A"), HostTest::TagOf(scratch, "U", "B")};
    std::vector<tessel2_vector> rows(4, 0);
    // Two points, 08:00 and 08:00:30, read the rows up to 08:01.
    ASSERT_EQ(readHistoricalEx(scratch, tags.data(), 2, k0800, 30, 2, rows.data()), TESSEL2_OK);
    EXPECT_THAT(TakeCells(rows[0]), ElementsAre(1.0f, 10.0f));
    EXPECT_THAT(TakeCells(rows[1]), ElementsAre(1.0f, 10.0f));

    // Slots reset so the check below shows the failed read left all four at 0.
    rows.assign(4, 0);
    // Four 60-second steps reach 08:04 and so meet the doubled 08:02.
    EXPECT_EQ(readHistoricalEx(scratch, tags.data(), 2, k0800, 60, 4, rows.data()), TESSEL2_FAILED);
    EXPECT_THAT(rows, ElementsAre(0u, 0u, 0u, 0u));
    tessel2_vector row = 0;
    // k0800 + 150 is 08:02:30. Its prior row is the doubled 08:02, so the single read fails too
    // and leaves row at 0.
    EXPECT_EQ(readHistorical(scratch, tags.data(), 2, k0800 + 150, &row), TESSEL2_FAILED);
    EXPECT_EQ(row, 0u);
}

TEST_F(Read, ArgumentsAreCheckedBeforeAnyStatement)
{
    const tessel2_tag t1 = TagOf("P1", "T1");
    BrowseSite::TakeTrace();
    const tessel2_tag withZero[] = {t1, 0};
    const tessel2_tag single[] = {t1};
    // Filled with 77 so that any write by a refused call shows.
    tessel2_vector rows[2] = {77, 77};
    struct Case {
        const char* name;
        tessel2_status status;
    };
    // The calls run in order as the array is built, each with one bad argument. The stale case
    // passes a handle that differs from connection_ in one bit, and the last historical case
    // passes the connection handle where a tag is expected.
    const Case cases[] = {
        {"zero connection", readHistoricalEx(0, single, 1, k0800, 60, 2, rows)},
        {"no tag array", readHistoricalEx(connection_, nullptr, 1, k0800, 60, 2, rows)},
        {"no tags", readHistoricalEx(connection_, single, 0, k0800, 60, 2, rows)},
        {"negative start", readHistoricalEx(connection_, single, 1, -1, 60, 2, rows)},
        {"negative interval", readHistoricalEx(connection_, single, 1, k0800, -60, 2, rows)},
        {"no points", readHistoricalEx(connection_, single, 1, k0800, 60, 0, rows)},
        {"no slots", readHistoricalEx(connection_, single, 1, k0800, 60, 2, nullptr)},
        {"zero tag", readHistoricalEx(connection_, withZero, 2, k0800, 60, 2, rows)},
        {"stale connection", readHistoricalEx(connection_ ^ 0x01000000u, single, 1, k0800, 60, 2, rows)},
        {"a connection as a tag", readHistoricalEx(connection_, &connection_, 1, k0800, 60, 2, rows)},
        {"current: zero tag", readCurrent(connection_, withZero, 2, rows)},
        {"current: no slot", readCurrent(connection_, single, 1, nullptr)},
        {"plain: negative time", readHistorical(connection_, single, 1, -5, rows)},
    };
    // Every call must be refused as an invalid argument. Together with the unchanged slots and the
    // empty trace below, this shows each refusal comes before any slot is written or any statement
    // runs.
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, TESSEL2_INVALID_ARGUMENT) << c.name;
    }
    EXPECT_EQ(rows[0], 77u);
    EXPECT_EQ(rows[1], 77u);
    EXPECT_EQ(BrowseSite::TakeTrace(), "");
}

TEST_F(Read, AnAnswerTooLargeToHoldIsRefusedBeforeAnyStatement)
{
    const tessel2_tag t1 = TagOf("P1", "T1");
    BrowseSite::TakeTrace();
    // More rows than handles can name, and 10 million rows of 2,000 cells.
    std::vector<tessel2_vector> rows(1, 77);
    EXPECT_EQ(readHistoricalEx(connection_, &t1, 1, k0800, 1, 0xFFFFFFFFu, rows.data()), TESSEL2_FAILED);
    const std::vector<tessel2_tag> many(2000, t1);
    // 2,000 tags × 10,000,000 points is 2 × 10^10 cells.
    EXPECT_EQ(readHistoricalEx(connection_, many.data(), 2000, k0800, 1, 10000000, rows.data()), TESSEL2_FAILED);
    EXPECT_EQ(rows[0], 77u);
    EXPECT_EQ(BrowseSite::TakeTrace(), "");
    // These refusals return TESSEL2_FAILED rather than TESSEL2_INVALID_ARGUMENT, and each writes
    // one entry to the default log.
    EXPECT_THAT(LogMessages(data_.DefaultLog()),
                ElementsAre("tessel2_connectionReadHistoricalDataEx: Operation failed.",
                            "tessel2_connectionReadHistoricalDataEx: Operation failed."));
    // The connection is as good as before.
    EXPECT_THAT(Historical({t1}, k0800, 60, 2), ElementsAre(ElementsAre(1.5f), ElementsAre(2.5f)));
}

TEST_F(Read, ADatabaseErrorFailsTheReadAndTheNextReadReopens)
{
    // The test depends on the EMULATOR_FAULTS row inserted below.
    EMULATOR_ONLY_TEST("fault switches");
    const std::vector<tessel2_tag> tags = {TagOf("P1", "T1")};
    // Makes a statement containing 'ORDER BY TIME ASC' fail with SQLSTATE 08S01 and the message
    // 'link down'. A grid of more than one point runs such a statement.
    BrowseSite::Execute("Plant", "INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE, MATCH) VALUES "
                                 "('fail_statement', '08S01', 'link down', 'ORDER BY TIME ASC');");
    std::vector<tessel2_vector> rows(3, 0);
    // The three-point grid runs the matched statement, fails, and leaves every slot at 0.
    EXPECT_EQ(readHistoricalEx(connection_, tags.data(), 1, k0800, 60, 3, rows.data()), TESSEL2_FAILED);
    EXPECT_THAT(rows, ElementsAre(0u, 0u, 0u));
    const std::vector<std::string> log = LogMessages(data_.Folder() / "Verdanta_PlantTesselLog.log");
    ASSERT_FALSE(log.empty());
    // The entry chains the offset group's read, the fetch and the database message, and ends by
    // saying the connection was closed.
    EXPECT_THAT(log.back(), ::testing::AllOf(::testing::StartsWith("OffsetGroup::ReadHistoricalData: Exception "
                                                                   "caught: RetrieveMatData::Fetch Exception caught: "),
                                             HasSubstr("link down"),
                                             ::testing::EndsWith(". The connection was closed.")));
    // The default log holds the export's single failure entry.
    EXPECT_THAT(LogMessages(data_.DefaultLog()),
                ElementsAre("tessel2_connectionReadHistoricalDataEx: Operation failed."));

    // The next read succeeds, and the two entries right after the earlier ones show that it
    // connected again first.
    EXPECT_THAT(Historical(tags, k0800, 60, 2), ElementsAre(ElementsAre(1.5f), ElementsAre(2.5f)));
    const std::vector<std::string> after = LogMessages(data_.Folder() / "Verdanta_PlantTesselLog.log");
    EXPECT_THAT(std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(log.size()),
                                         after.begin() + static_cast<std::ptrdiff_t>(log.size()) + 2),
                ElementsAre("OpenDBConnection: Connecting...", "OpenDBConnection: Connected."));
}

// Rows of one grid share their memory in groups; each row is still a vector
// of its own: freed in any order, changed without touching its neighbours,
// and a freed row's handle is refused while the others still answer.
TEST_F(Read, RowsOfOneGridAreFreedAndChangedOneByOne)
{
    const tessel2_tag t1 = TagOf("P1", "T1");
    constexpr uint32_t kRows = 130;  // three groups, the last one short
    std::vector<tessel2_vector> rows(kRows, 0);
    // A 1-second interval over 130 points covers 08:00:00 to 08:02:09.
    ASSERT_EQ(readHistoricalEx(connection_, &t1, 1, k0800, 1, kRows, rows.data()), TESSEL2_OK);
    // The first and last rows and the neighbours 63 and 64 are kept; every other row is freed.
    const std::vector<uint32_t> kept = {0, 63, 64, 129};
    // Counts down from 129 to 0, so the rows are freed in reverse order. `r-- > 0` tests before
    // decrementing, so row 0 is visited and the unsigned counter never enters the body wrapped.
    for (uint32_t r = kRows; r-- > 0;) {
        if (std::find(kept.begin(), kept.end(), r) == kept.end()) {
            ASSERT_EQ(vectorFree(rows[r]), TESSEL2_OK);
            uint32_t length = 0;
            // A freed handle is refused as an invalid argument while the kept rows still answer.
            EXPECT_EQ(vectorGetLength(rows[r], &length), TESSEL2_INVALID_ARGUMENT);
        }
    }
    // Looks the setter up in the loaded library.
    auto setFloat = TESSEL2_EXPORT(*library_, tessel2_vectorSetFloat);
    // Only row 63 is changed; row 64 beside it still reads 2.5 below.
    ASSERT_EQ(setFloat(rows[63], 0, 99.0f), TESSEL2_OK);
    // 08:00:00 holds 1.5, 08:01:04 2.5 and 08:02:09 3.5; row 63 was changed.
    EXPECT_THAT(TakeCells(rows[64]), ElementsAre(2.5f));
    EXPECT_THAT(TakeCells(rows[0]), ElementsAre(1.5f));
    EXPECT_THAT(TakeCells(rows[63]), ElementsAre(99.0f));
    EXPECT_THAT(TakeCells(rows[129]), ElementsAre(3.5f));
}

// The LogLevel setting is the connection log's threshold: what reads (a
// failed one among them) and a batch query write, at each level, is what level 4 writes less the entries
// above the level. The settings' own entries come before it is read.
TEST_F(Read, TheLogLevelSettingFiltersTheConnectionLog)
{
    EMULATOR_ONLY_TEST("fault switches");
    // Opens a connection under `name` with LogLevel set to `level`, or with no setting when
    // `level` is empty. It then runs a good grid read, an active-batch query, a read made to fail
    // and a read that reconnects, and returns the connection log's entries written after the open.
    // Each call passes its own name, so each has its own log.
    const auto readThrice = [this](const std::string& name, const std::string& level) {
        const tessel2_connection connection =
            Open(name, "Plant", level.empty() ? "" : "    <setting key=\"LogLevel\" value=\"" + level + "\" />\n");
        // Counted after Open, so the setting's own entries are left out of the comparison.
        const std::size_t before = LogEntries(ConnectionLog(name)).size();
        const tessel2_tag t1 = HostTest::TagOf(connection, "P1", "T1");
        std::vector<tessel2_vector> rows(3, 0);
        EXPECT_EQ(readHistoricalEx(connection, &t1, 1, k0800, 60, 3, rows.data()), TESSEL2_OK);
        for (tessel2_vector row : rows) {
            TakeCells(row);
        }
        tessel2_vector batches = 0;
        EXPECT_EQ(getActiveBatches(NodeOf(connection, "P1"), k0800, k0800 + 3600, &batches), TESSEL2_OK);
        TakeCells(batches);
        // Inserted on every call, so each connection meets one failing read after its batch query.
        BrowseSite::Execute("Plant", "INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE, MATCH) VALUES "
                                     "('fail_statement', '08S01', 'link down', 'ORDER BY TIME ASC');");
        EXPECT_EQ(readHistoricalEx(connection, &t1, 1, k0800, 60, 3, rows.data()), TESSEL2_FAILED);
        // The next read opens the database again.
        EXPECT_EQ(readHistoricalEx(connection, &t1, 1, k0800, 60, 3, rows.data()), TESSEL2_OK);
        for (tessel2_vector row : rows) {
            TakeCells(row);
        }
        return EntriesAfter(ConnectionLog(name), before);
    };
    // A baseline with no LogLevel setting; its entries are the reference for every level.
    const std::vector<std::string> every = readThrice("LevelDefault", "");
    // Counts the baseline entries that begin with the level name and ": ".
    const auto countOf = [&every](const std::string& level) {
        return std::count_if(every.begin(), every.end(),
                             [&level](const std::string& entry) { return entry.rfind(level + ": ", 0) == 0; });
    };
    // A read writes entries of all three kinds the levels tell apart.
    ASSERT_GT(countOf("Debug"), 3);
    ASSERT_GT(countOf("Information"), 0);
    // Exactly one Error entry, from the failed read.
    ASSERT_EQ(countOf("Error"), 1);

    // Keeps the baseline entries whose level is in `kept`, in baseline order, because the outer
    // loop walks the entries.
    const auto upTo = [&every](const std::vector<std::string>& kept) {
        std::vector<std::string> entries;
        for (const std::string& entry : every) {
            for (const std::string& level : kept) {
                if (entry.rfind(level + ": ", 0) == 0) {
                    entries.push_back(entry);
                }
            }
        }
        return entries;
    };
    // Level 4 keeps all three kinds, 3 drops Debug, 1 keeps only Error, and 0 keeps nothing.
    const struct {
        const char* level;
        std::vector<std::string> kept;
    } cases[] = {
        {"4", {"Debug", "Information", "Error"}},
        {"3", {"Information", "Error"}},
        {"1", {"Error"}},
        {"0", {}},
    };
    for (const auto& levelCase : cases) {
        SCOPED_TRACE(levelCase.level);
        // Each level opens a connection under a new name and must write exactly the baseline less
        // the entries above the level.
        EXPECT_EQ(readThrice(std::string("Level") + levelCase.level, levelCase.level), upTo(levelCase.kept));
    }
}

}  // namespace
