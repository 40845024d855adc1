// The fetch routines: one statement into one vector, and a prior and a range
// statement laid onto a time grid.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "DatabaseSite.h"
#include "LogReader.h"
#include "common/Exception.h"
#include "database/Database.h"
#include "database/OpenDBConnection.h"
#include "database/FieldConversion.h"
#include "database/QueryRequest.h"
#include "database/RecordSet.h"
#include "logging/Logger.h"

namespace {

using namespace tessel;
using namespace tessel::testing;
using ::testing::ElementsAre;

// A cell as the test writes it: nothing, a float or a text.
using Cell = std::variant<std::monostate, float, std::string>;

// The prior statement: the last GRID_PRIOR row at or before time 1000, which fills the first grid
// time.
const char kPrior[] = "SELECT TOP 1 TIME, V, W FROM GRID_PRIOR WHERE TIME <= '1970-01-01 00:16:40' ORDER BY TIME DESC";
// The range statement: GRID rows after 1000, oldest first, so a later row of an interval
// overwrites an earlier one.
const char kRange[] = "SELECT TIME, V, W FROM GRID WHERE TIME > '1970-01-01 00:16:40' ORDER BY TIME ASC";

// "1970-01-01 00:16:45" for 1005 (the tests run in UTC).
std::string At(int seconds)
{
    // For 1005 the minute is 16 and the second 45, giving '1970-01-01 00:16:45'. 990 gives
    // 00:16:30 and 0 gives 00:00:00. The quotes are part of the result, so it drops straight into
    // SQL.
    return "'1970-01-01 00:" + std::string(seconds / 60 % 60 < 10 ? "0" : "") + std::to_string(seconds / 60 % 60) +
           ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) + "'";
}

// Each test opens the Grid source, empties both grid tables and drops the trace and log left over
// from that setup.
class Fetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection is opened before the tables are cleared. The clearing goes through
        // Execute's own SQLite handle, not this connection.
        ASSERT_TRUE(OpenDBConnection(logger_, database_, kGridSource, "", ""));
        DatabaseSite::Execute(kGridSource, "DELETE FROM GRID; DELETE FROM GRID_PRIOR;");
        // Discards the statements traced so far, so a test's TakeTrace sees only its own.
        DatabaseSite::TakeTrace();
        WriteFile(logger_.Path(), "");  // only the entries of the test itself
    }

    // Rows of GRID as (time, V); W stays NULL, V NULL where not given.
    void Rows(const std::vector<std::pair<int, std::optional<double>>>& rows, const char* table = "GRID")
    {
        // All inserts are joined into one string and run in one Execute call. std::to_string
        // prints six decimals, so 2.0 becomes 2.000000.
        std::string sql;
        for (const auto& [time, value] : rows) {
            sql += std::string("INSERT INTO ") + table + " (TIME, V) VALUES (" + At(time) + ", " +
                   (value ? std::to_string(*value) : "NULL") + ");";
        }
        DatabaseSite::Execute(kGridSource, sql);
    }

    ResultMatrix Grid(std::uint32_t rows, std::uint32_t width = 1)
    {
        // Each row gets width cells. Grid(4) is four rows of one cell, one row per grid time the
        // tests request.
        ResultMatrix matrix;
        for (std::uint32_t i = 0; i < rows; ++i) {
            matrix.emplace_back(width);
        }
        return matrix;
    }

    static std::vector<Cell> Column(const ResultMatrix& matrix, std::size_t column)
    {
        // Floats and texts are copied over. Any other cell becomes an empty Cell, so the expected
        // vectors can write Cell() for it.
        std::vector<Cell> cells;
        for (const ValueVector& row : matrix) {
            const ValueCell& cell = row.At(column);
            if (const float* number = std::get_if<float>(&cell)) {
                cells.emplace_back(*number);
            } else if (const std::string* text = std::get_if<std::string>(&cell)) {
                cells.emplace_back(*text);
            } else {
                cells.emplace_back();
            }
        }
        return cells;
    }

    std::vector<std::string> LogMessages() { return Messages(ReadLogEntries(logger_.Path())); }

    // Declared first, so it is built before the logger and database and destroyed after them.
    TemporaryDataFolder data_;
    Logger logger_{"Verdanta_Fetch", kLogFileSizeLimit, 4};
    Database database_;
};

TEST_F(Fetch, TheGridTakesTheLastRowOfEachIntervalAndCarriesValuesForward)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::optional<double>>> rows;
        std::vector<Cell> expected;
    };
    // The grid times are 1000, 1010, 1020 and 1030, and the GRID_PRIOR row at 990 (value 1) fills
    // 1000. Each time takes the last row in the ten seconds ending at it. In the first case 1009
    // beats 1005 for 1010, so 1010 gets 3. 1020 has no row and carries 3, and 1025 gives 1030 the
    // 5.
    const Case cases[] = {
        {"later row of an interval wins", {{1005, 2.0}, {1009, 3.0}, {1025, 5.0}}, {1.0f, 3.0f, 3.0f, 5.0f}},
        {"a row exactly on a grid time", {{1010, 4.0}}, {1.0f, 4.0f, 4.0f, 4.0f}},
        {"a null empties the cell", {{1005, 2.0}, {1025, std::nullopt}}, {1.0f, 2.0f, 2.0f, Cell()}},
        {"rows past the grid end the fetch", {{1015, 6.0}, {1031, 7.0}, {1040, 8.0}}, {1.0f, 1.0f, 6.0f, 6.0f}},
        {"no rows carry the prior value", {}, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    // In the fourth case 1010 has no row and keeps 1, and 1020 takes 1015 for 6. 1031 lies past
    // 1030, so 1030 carries 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for each case, so one case's rows do not leak into the next.
        DatabaseSite::Execute(kGridSource, "DELETE FROM GRID; DELETE FROM GRID_PRIOR;");
        Rows({{990, 1.0}}, "GRID_PRIOR");
        Rows(c.rows);
        ResultMatrix matrix = Grid(4);
        RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, kRange, 1, 1000, 4, 10, kPrior), matrix, {0}, true);
        EXPECT_EQ(Column(matrix, 0), c.expected);
    }
}

TEST_F(Fetch, ARowPastTheLastGridTimeStopsTheReading)
{
    Rows({{990, 1.0}}, "GRID_PRIOR");
    Rows({{1015, 6.0}, {1031, 7.0}, {1040, 8.0}, {1050, 9.0}});
    ResultMatrix matrix = Grid(4);
    // The log pairs each row read with the grid time current when it arrived. The row at 1015
    // (00:16:55) stands beside 1010 (00:16:50), and 1031 (00:17:11) beside 1020 (00:17:00).
    RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, kRange, 1, 1000, 4, 10, kPrior), matrix, {0}, true);
    // One entry per row read: 1015 and 1031; the rows after are never read.
    EXPECT_THAT(LogMessages(),
                ElementsAre(std::string("Performing query ") + kPrior, "Query succeeded",
                            std::string("Performing query ") + kRange, "Query succeeded",
                            "Field time 1970-01-01 00:16:55 Alignment vector time 1970-01-01 00:16:50, num rows 4",
                            "Field time 1970-01-01 00:17:11 Alignment vector time 1970-01-01 00:17:00, num rows 4"));
}

TEST_F(Fetch, OneGridRowRunsOnlyThePriorStatement)
{
    Rows({{990, 1.0}}, "GRID_PRIOR");
    Rows({{1005, 2.0}});
    ResultMatrix matrix = Grid(1);
    // A one-row grid: its only cell, at 1000, takes the prior value 1. The trace holds the prior
    // statement alone, so the range statement and its 1005 row are never run.
    RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, kRange, 1, 1000, 1, 0, kPrior), matrix, {0}, true);
    EXPECT_EQ(Column(matrix, 0), std::vector<Cell>{1.0f});
    EXPECT_EQ(DatabaseSite::TakeTrace(), std::string(kPrior) + "\n");
}

TEST_F(Fetch, EachFetchCarriesOnlyItsOwnColumns)
{
    // Two fetches fill columns 0 and 1 of one matrix; the second must not
    // copy column 0 over the values the first laid down.
    Rows({{990, 1.0}}, "GRID_PRIOR");
    Rows({{1005, 2.0}, {1025, 5.0}});
    ResultMatrix matrix = Grid(4, 2);
    RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, kRange, 1, 1000, 4, 10, kPrior), matrix, {0}, true);
    // Between the fetches GRID is emptied and the prior value set to 7, so column 1 can only hold
    // 7s. Column 0 must still read 1, 2, 2, 5 from the first fetch: 1005 fills 1010, 1020 carries
    // it, and 1025 fills 1030.
    DatabaseSite::Execute(kGridSource, "DELETE FROM GRID; UPDATE GRID_PRIOR SET V = 7;");
    RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, kRange, 1, 1000, 4, 10, kPrior), matrix, {1}, true);
    EXPECT_EQ(Column(matrix, 0), (std::vector<Cell>{1.0f, 2.0f, 2.0f, 5.0f}));
    EXPECT_EQ(Column(matrix, 1), (std::vector<Cell>{7.0f, 7.0f, 7.0f, 7.0f}));
}

TEST_F(Fetch, RowsWithoutAUsableTimeAreSkipped)
{
    Rows({{990, 1.0}}, "GRID_PRIOR");
    // At(0) inserts time 00:00:00 and the next line a NULL time. The range statement returns both
    // before 1005 in ascending order, yet neither changes a cell, leaving 1, 2, 2.
    Rows({{1005, 2.0}, {0, 9.0}});
    DatabaseSite::Execute(kGridSource, "INSERT INTO GRID (TIME, V) VALUES (NULL, 8);");
    const std::string range = "SELECT TIME, V FROM GRID WHERE TIME IS NULL OR TIME < '1970-01-01 00:16:50' "
                              "ORDER BY TIME ASC";
    ResultMatrix matrix = Grid(3);
    RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, range, 1, 1000, 3, 10, kPrior), matrix, {0}, true);
    EXPECT_EQ(Column(matrix, 0), (std::vector<Cell>{1.0f, 2.0f, 2.0f}));
}

TEST_F(Fetch, AVectorTakesTheFirstRowOnly)
{
    Rows({{1001, 11.0}, {1002, 12.0}, {1003, 13.0}});
    // The mapping sends field 0 (V) to vector index 1 and field 1 (TIME) to index 0. Index 2 is
    // not mapped and keeps its text. Only the 1001 row is used, giving 11 and the time as text
    // 00:16:41.
    ValueVector vector(3);
    vector.SetText(2, "kept");
    RetrieveVecData(logger_, QueryRequest::Plain(database_, "SELECT V, TIME FROM GRID ORDER BY TIME ASC", 0), vector,
                    {1, 0}, true);
    EXPECT_EQ(std::get<float>(vector.At(1)), 11.0f);
    EXPECT_EQ(std::get<std::string>(vector.At(0)), "1970-01-01 00:16:41");
    EXPECT_EQ(std::get<std::string>(vector.At(2)), "kept");
}

TEST_F(Fetch, NoRowLeavesTheVectorAsItWas)
{
    ValueVector vector(1);
    vector.SetFloat(0, 4.0f);
    // GRID is empty after SetUp, so no row comes back. The log holds only the two query entries
    // and no field entry.
    RetrieveVecData(logger_, QueryRequest::Plain(database_, "SELECT V FROM GRID", 0), vector, {0}, true);
    EXPECT_EQ(std::get<float>(vector.At(0)), 4.0f);
    EXPECT_THAT(LogMessages(), ElementsAre("Performing query SELECT V FROM GRID", "Query succeeded"));
}

TEST_F(Fetch, TooFewColumnsAreRefusedInEachRoutinesOwnWords)
{
    // Both requests get this two-column statement. The vector reads it directly, and the grid
    // reads it as its range after a three-column prior statement. Each routine refuses it in its
    // own wording, "fetch" against "fetched".
    const std::string twoColumns = "SELECT TIME, V FROM GRID";
    ValueVector vector(2);
    try {
        RetrieveVecData(logger_, QueryRequest::Plain(database_, twoColumns, 1), vector, {0, 1}, true);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "To few columns fetch (2) compared to numbers of columns expected (3).");
    }
    ResultMatrix matrix = Grid(2, 2);
    try {
        RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, twoColumns, 1, 1000, 2, 10, "SELECT 1, 2, 3"),
                        matrix, {0, 1}, true);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "To few columns fetched (2) compared to numbers of columns expected (3).");
    }
    // Not a database error: the connection stays open.
    EXPECT_TRUE(database_.IsOpen());
}

TEST_F(Fetch, ADatabaseErrorDuringTheRangeClosesTheDatabase)
{
    EMULATOR_ONLY_TEST("fault switches");
    Rows({{990, 1.0}}, "GRID_PRIOR");
    Rows({{1005, 2.0}});
    // The MATCH text 'FROM GRID WHERE' occurs in kRange but not in kPrior, where GRID_PRIOR
    // follows FROM. So the prior statement runs and the range fetch fails.
    DatabaseSite::Execute(kGridSource, "INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE, MATCH) VALUES "
                                       "('fail_fetch', 'HY000', 'disk on fire', 'FROM GRID WHERE');");
    ResultMatrix matrix = Grid(3);
    try {
        RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, kRange, 1, 1000, 3, 10, kPrior), matrix, {0},
                        true);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_THAT(error.Message(), ::testing::StartsWith("RetrieveMatData::Fetch Exception caught: "));
        EXPECT_THAT(error.Message(), ::testing::HasSubstr("disk on fire"));
        EXPECT_THAT(error.Message(), ::testing::EndsWith(". The connection was closed."));
    }
    // Unlike the column-count refusal, this database error leaves the connection closed.
    EXPECT_FALSE(database_.IsOpen());
}

TEST_F(Fetch, ValueColumnsOfADecimalServerArriveAsTextCells)
{
    EMULATOR_ONLY_TEST("fault switches");
    // A server that reports its numbers as DECIMAL or NUMERIC: the cells hold
    // the number's text, read row by row; as a number the field still reads.
    Rows({{990, 1.0}}, "GRID_PRIOR");
    Rows({{1005, 2.5}, {1025, 5.0}});
    for (const char* type : {"DECIMAL", "NUMERIC"}) {
        SCOPED_TRACE(type);
        // Each pass replaces the fault row, so only one type is switched on at a time. The last
        // line of the test clears it, so later tests see plain values.
        DatabaseSite::Execute(kGridSource, std::string("DELETE FROM EMULATOR_FAULTS; INSERT INTO EMULATOR_FAULTS "
                                                       "(KIND, MESSAGE) VALUES ('decimal_values', '") +
                                               type + "');");
        ResultMatrix matrix = Grid(4);
        RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, kRange, 1, 1000, 4, 10, kPrior), matrix, {0}, true);
        // As text the cells keep the server's spelling: the prior 1 and the 5 have no decimal
        // point, and 2.5 carries from 1010 to 1020.
        EXPECT_EQ(Column(matrix, 0), (std::vector<Cell>{"1", "2.5", "2.5", "5"}));
        RecordSet records(database_, "SELECT V FROM GRID ORDER BY TIME ASC");
        ASSERT_TRUE(records.Next());
        // Kind 8 is the same kind the Kinds table gives K_TEXT. ReadFieldAsFloat still parses that
        // text to 2.5.
        EXPECT_EQ(FieldKind(records.Field(0)), 8);
        EXPECT_EQ(ReadFieldAsFloat(records, 0), 2.5f);
    }
    DatabaseSite::Execute(kGridSource, "DELETE FROM EMULATOR_FAULTS;");
}

}  // namespace
