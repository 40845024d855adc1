// Results long enough to span several fetch blocks, read both ways the
// record set reads them: in blocks (number and time columns only) and row by
// row (a text column in the select list). A row the driver cannot convert
// fails the read the same way in both, wherever it lies in the blocks; rows
// beyond the grid are never looked at in either, and a row that the server
// fails to compute, further on than the blocks a complete grid needed, is
// never fetched.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "DatabaseSite.h"
#include "common/Exception.h"
#include "database/Database.h"
#include "database/OpenDBConnection.h"
#include "database/QueryRequest.h"
#include "database/RecordSet.h"
#include "logging/Logger.h"

namespace {

using namespace tessel;
using namespace tessel::testing;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::size_t kBlock = RecordSet::kBlockRows;

// The prior statement finds nothing; row i of the range (1-based) is stamped
// 1000 + i and lands in grid row i.
const char kPrior[] = "SELECT TOP 1 TIME, V FROM GRID_PRIOR WHERE TIME <= '1970-01-01 00:16:40' ORDER BY TIME DESC";
const char kInBlocks[] = "SELECT TIME, V FROM GRID WHERE TIME > '1970-01-01 00:16:40' ORDER BY TIME ASC";
const char kRowByRow[] = "SELECT TIME, V, LABEL FROM GRID WHERE TIME > '1970-01-01 00:16:40' ORDER BY TIME ASC";

class BlockFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenDBConnection(logger_, database_, kGridSource, "", ""));
        DatabaseSite::Execute(kGridSource, "DELETE FROM GRID; DELETE FROM GRID_PRIOR; DELETE FROM EMULATOR_FAULTS;");
    }

    // Rows 1 .. count with V = i, and 'n/a' in V of row `bad` (0: none).
    static void Rows(std::size_t count, std::size_t bad = 0)
    {
        DatabaseSite::Execute(kGridSource,
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                  std::to_string(count) +
                                  ") INSERT INTO GRID (TIME, V) SELECT datetime(1000 + i, 'unixepoch'), i FROM n;");
        if (bad != 0) {
            DatabaseSite::Execute(kGridSource, "UPDATE GRID SET V = 'n/a' WHERE TIME = datetime(" +
                                                   std::to_string(1000 + bad) + ", 'unixepoch');");
        }
    }

    // Grid rows 0 .. gridRows - 1 at 1000, 1001, ...
    ResultMatrix Read(const char* statement, std::uint32_t gridRows)
    {
        ResultMatrix matrix;
        for (std::uint32_t i = 0; i < gridRows; ++i) {
            matrix.emplace_back(1);
        }
        RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, statement, 1, 1000, gridRows, 1, kPrior), matrix,
                        {0}, true);
        return matrix;
    }

    // The message of the read's failure, or "" when it succeeded.
    std::string Failure(const char* statement, std::uint32_t gridRows)
    {
        if (!database_.IsOpen()) {
            EXPECT_TRUE(OpenDBConnection(logger_, database_, kGridSource, "", ""));
        }
        try {
            Read(statement, gridRows);
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::string();
    }

    TemporaryDataFolder data_;
    Logger logger_{"Verdanta_Blocks", kLogFileSizeLimit, 3};
    Database database_;
};

TEST_F(BlockFetch, EveryRowOfOneBlockAndOfTwoBlocksAndOneRowArrives)
{
    for (const std::size_t count : {kBlock, 2 * kBlock + 1}) {
        SCOPED_TRACE(count);
        DatabaseSite::Execute(kGridSource, "DELETE FROM GRID;");
        Rows(count);
        for (const char* statement : {kInBlocks, kRowByRow}) {
            SCOPED_TRACE(statement);
            // One grid row more than the result: the last value is carried.
            const ResultMatrix matrix = Read(statement, static_cast<std::uint32_t>(count + 2));
            EXPECT_EQ(matrix[0].At(0).index(), 0u);
            std::size_t wrong = 0;
            for (std::size_t i = 1; i <= count; ++i) {
                if (matrix[i].TypeAt(0) != ValueType::Float || matrix[i].FloatAt(0) != static_cast<float>(i)) {
                    ++wrong;
                    ADD_FAILURE_AT(__FILE__, __LINE__) << "grid row " << i;
                    if (wrong > 3) {
                        break;
                    }
                }
            }
            EXPECT_EQ(std::get<float>(matrix[count + 1].At(0)), static_cast<float>(count));
        }
    }
}

TEST_F(BlockFetch, ARowTheDriverCannotConvertFailsTheReadWhereverItLies)
{
    EMULATOR_ONLY_TEST("fault switches");
    const std::size_t rows = 1100;
    struct Case {
        const char* where;
        std::size_t bad;
    };
    const Case cases[] = {{"the first row", 1},
                          {"inside the first block", 5},
                          {"the last row of the first block", kBlock},
                          {"the first row of the second block", kBlock + 1},
                          {"later in the second block", 1080},
                          {"the last row of the result", rows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        DatabaseSite::Execute(kGridSource, "DELETE FROM GRID;");
        Rows(rows, c.bad);
        for (const char* statement : {kInBlocks, kRowByRow}) {
            SCOPED_TRACE(statement);
            const std::string message = Failure(statement, rows + 1);
            EXPECT_THAT(message, StartsWith("RetrieveMatData::Fetch Exception caught: "));
            EXPECT_THAT(message, HasSubstr("Invalid character value for cast"));
            EXPECT_THAT(message, EndsWith(". The connection was closed."));
            EXPECT_FALSE(database_.IsOpen());
        }
    }
}

TEST_F(BlockFetch, ABadRowBeyondTheLastGridTimeIsNeverRead)
{
    EMULATOR_ONLY_TEST("fault switches");
    // The grid ends at 1000 + 1080; the row after it ends the reading, so the
    // bad row two further on is not looked at, in a block or row by row.
    Rows(1100, 1082);
    for (const char* statement : {kInBlocks, kRowByRow}) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(Failure(statement, 1081), "");
        EXPECT_TRUE(database_.IsOpen());
    }
}

// A grid whose rows are all known does not fail on a row after its end that
// the server cannot compute (its N_PARAM key held twice), as long as the row
// lies beyond the first block: the first row after the grid ends the read.
TEST_F(BlockFetch, AGridCompleteBeforeARowTheServerFailsReadsWithoutIt)
{
    EMULATOR_ONLY_TEST("PostgreSQL computes the whole result when the statement runs");
    // A and B every minute from 02:14 to 03:13; A held twice at 02:54, where B,
    // the outer rows' parameter, is held once.
    DatabaseSite::Execute(kGridSource,
                          "DELETE FROM AG_C_DATA; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < 59) INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) SELECT 'U', p.name, "
                          "datetime('2024-10-27 02:14:00', '+' || i || ' minutes'), i FROM n, (SELECT 'A' AS name "
                          "UNION ALL SELECT 'B') p ORDER BY i, p.name; INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, "
                          "TIME, NUMBER_VALUE) VALUES ('U', 'A', '2024-10-27 02:54:00', -1);");
    const auto read = [this](std::uint32_t points, const char* endText) {
        ResultMatrix matrix;
        for (std::uint32_t i = 0; i < points; ++i) {
            matrix.emplace_back(2);
        }
        constexpr Time kAt0100 = 1729990800;  // 2024-10-27 01:00:00 UTC
        const std::string tail = " FROM AG_C_DATA WHERE AG_PATH='U' AND PARAMETER='B' AND TIME<='";
        RetrieveMatData(logger_,
                        QueryRequest::TimeGrid(database_,
                                               "SELECT TIME,N_PARAM('A'),N_PARAM('B')" + tail + endText +
                                                   "' AND TIME>'2024-10-27 01:00:00' ORDER BY TIME ASC;",
                                               1, kAt0100, points, 3600,
                                               "SELECT TOP 1 TIME,N_PARAM('A'),N_PARAM('B')" + tail +
                                                   "2024-10-27 01:00:00' ORDER BY TIME DESC;"),
                        matrix, {0, 1}, true);
        return matrix;
    };
    // 01:00 and 02:00: nothing at or before either; the 02:14 row ends it.
    const ResultMatrix complete = read(2, "2024-10-27 03:00:00");
    for (const ValueVector& row : complete) {
        EXPECT_EQ(row.At(0).index(), 0u);
        EXPECT_EQ(row.At(1).index(), 0u);
    }
    EXPECT_TRUE(database_.IsOpen());
    // A grid that reaches 03:00 needs the row and fails on it.
    try {
        read(3, "2024-10-27 04:00:00");
        ADD_FAILURE() << "the read succeeded";
    } catch (const Exception& error) {
        EXPECT_THAT(error.Message(), HasSubstr("Cardinality violation: N_PARAM('A')"));
    }
}

}  // namespace
