// A driver that refuses a statement attribute: the reads go on without it,
// and the connection's log says so once, with the driver's words.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <variant>

#include "DatabaseSite.h"
#include "LogReader.h"
#include "common/Exception.h"
#include "database/Database.h"
#include "database/OpenDBConnection.h"
#include "database/QueryRequest.h"
#include "logging/Logger.h"

namespace {

using namespace tessel;
using namespace tessel::testing;
using ::testing::HasSubstr;
using ::testing::Not;

// kPrior and kRange split the grid at 00:16:40, which is 1000 s after the epoch; every inserted
// row lies after it, so kRange returns all kRows rows, while GRID_PRIOR is emptied and kPrior
// finds none.
const char kPrior[] = "SELECT TOP 1 TIME, V FROM GRID_PRIOR WHERE TIME <= '1970-01-01 00:16:40' ORDER BY TIME DESC";
const char kRange[] = "SELECT TIME, V FROM GRID WHERE TIME > '1970-01-01 00:16:40' ORDER BY TIME ASC";
constexpr std::uint32_t kRows = 1500;  // more than one fetch block

class RefusedAttribute : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 1 s time-out is the value the first test expects in its warning, and the value the
        // delay test outlasts with its 1500 ms.
        database_.SetQueryTimeout(1);
        ASSERT_TRUE(OpenDBConnection(logger_, database_, kGridSource, "", ""));
        DatabaseSite::Execute(kGridSource, "DELETE FROM GRID; DELETE FROM GRID_PRIOR; DELETE FROM EMULATOR_FAULTS;");
        // Row i gets TIME = 1000 + i seconds after the epoch and V = i; for example, i = 1300
        // lands at datetime(2300), the row the last test corrupts.
        DatabaseSite::Execute(kGridSource,
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                  std::to_string(kRows) +
                                  ") INSERT INTO GRID (TIME, V) SELECT datetime(1000 + i, 'unixepoch'), i FROM n;");
        // Emptying the log here leaves only entries written during the test for Warnings and
        // ReadLogEntries.
        WriteFile(logger_.Path(), "");
    }
    // Clearing the fault table keeps any switch armed by a test from staying armed after it.
    void TearDown() override { DatabaseSite::Execute(kGridSource, "DELETE FROM EMULATOR_FAULTS;"); }

    static void Refuse(const std::string& attribute)
    {
        DatabaseSite::Execute(kGridSource, "INSERT INTO EMULATOR_FAULTS (KIND, MATCH) VALUES ('refuse_attribute', '" +
                                               attribute + "');");
    }

    // The grid read of every row; the number of grid rows whose value is
    // not the row's own.
    std::size_t WrongValues()
    {
        // The matrix has kRows + 1 one-column rows; row 0 is not checked, and row i of 1..kRows
        // must hold i.
        ResultMatrix matrix;
        for (std::uint32_t i = 0; i <= kRows; ++i) {
            matrix.emplace_back(1);
        }
        RetrieveMatData(logger_, QueryRequest::TimeGrid(database_, kRange, 1, 1000, kRows + 1, 1, kPrior), matrix,
                        {0}, true);
        std::size_t wrong = 0;
        for (std::uint32_t i = 1; i <= kRows; ++i) {
            // A row passes only if its cell is a Float equal to its index, so row 1300 must read
            // 1300.0f; an empty or differently typed cell counts as wrong.
            const bool right = matrix[i].TypeAt(0) == ValueType::Float && matrix[i].FloatAt(0) == static_cast<float>(i);
            wrong += right ? 0 : 1;
        }
        return wrong;
    }

    // Opens the database file directly through sqlite3 to count the fault rows of one kind; it
    // returns -1 if the count query yields no row.
    static int ArmedSwitches(const std::string& kind)
    {
        sqlite3* db = nullptr;
        sqlite3_open(DatabaseSite::Database(kGridSource).c_str(), &db);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM EMULATOR_FAULTS WHERE KIND = '" + kind + "'").c_str(), -1,
                           &count, nullptr);
        const int armed = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
        sqlite3_finalize(count);
        sqlite3_close(db);
        return armed;
    }

    // Keeps only the entries whose bracketed level in the header is exactly "Warning".
    std::vector<LogEntry> Warnings()
    {
        std::vector<LogEntry> warnings;
        for (const LogEntry& entry : ReadLogEntries(logger_.Path())) {
            if (entry.level == "Warning") {
                warnings.push_back(entry);
            }
        }
        return warnings;
    }

    // Declared first, so the folder is built before logger_ and database_ and torn down after
    // them.
    TemporaryDataFolder data_;
    Logger logger_{"Verdanta_Refused", kLogFileSizeLimit, 3};
    Database database_;
};

TEST_F(RefusedAttribute, ReadsGoOnAndTheRefusalIsLoggedOncePerConnection)
{
    EMULATOR_ONLY_TEST("fault switches");
    struct Case {
        const char* attribute;
        const char* warning;
    };
    const Case cases[] = {
        {"SQL_ATTR_QUERY_TIMEOUT",
         "Database::NewStatement: The driver refused the query time-out of 1 s (SQL_ATTR_QUERY_TIMEOUT): "
         "[Verdanta][Emulator]Optional feature not implemented: SQL_ATTR_QUERY_TIMEOUT. Statements of this "
         "connection run without a time-out."},
        {"SQL_ATTR_ROW_ARRAY_SIZE",
         "RecordSet::BindColumns: The driver refused the row array size of 16 rows (SQL_ATTR_ROW_ARRAY_SIZE): "
         "[Verdanta][Emulator]Optional feature not implemented: SQL_ATTR_ROW_ARRAY_SIZE. Rows of this connection "
         "are fetched one at a time."},
        {"SQL_ATTR_ROW_STATUS_PTR",
         "RecordSet::BindColumns: The driver refused the row status array (SQL_ATTR_ROW_STATUS_PTR): "
         "[Verdanta][Emulator]Optional feature not implemented: SQL_ATTR_ROW_STATUS_PTR. Rows of this connection "
         "are fetched one at a time."},
    };
    // Each case starts from a fresh connection, an empty fault table and an empty log, so the one
    // warning it expects can only come from its own refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        database_.Close();
        ASSERT_TRUE(OpenDBConnection(logger_, database_, kGridSource, "", ""));
        DatabaseSite::Execute(kGridSource, "DELETE FROM EMULATOR_FAULTS;");
        WriteFile(logger_.Path(), "");
        Refuse(c.attribute);
        // Two reads, and a third on a new open of the same database object.
        EXPECT_EQ(WrongValues(), 0u);
        EXPECT_EQ(WrongValues(), 0u);
        database_.Close();
        ASSERT_TRUE(OpenDBConnection(logger_, database_, kGridSource, "", ""));
        EXPECT_EQ(WrongValues(), 0u);
        const std::vector<LogEntry> warnings = Warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].message, c.warning);
        // The refusal leaves the connection open rather than closing it.
        EXPECT_TRUE(database_.IsOpen());
    }
}

TEST_F(RefusedAttribute, WithoutTheTimeOutAStatementRunsToItsEnd)
{
    EMULATOR_ONLY_TEST("fault switches");
    Refuse("SQL_ATTR_QUERY_TIMEOUT");
    // The delay switch matches the grid statement and holds it 1500 ms, longer than the 1 s
    // time-out set in SetUp.
    DatabaseSite::Execute(kGridSource, "INSERT INTO EMULATOR_FAULTS (KIND, DELAY_MS, MATCH) VALUES "
                                       "('delay_statement', 1500, 'FROM GRID WHERE');");
    EXPECT_EQ(WrongValues(), 0u);
    // The delay was spent: with the time-out of 1 s it would have failed.
    EXPECT_EQ(ArmedSwitches("delay_statement"), 0);
    // No log message may mention an exception, so the read must not have failed and been retried.
    EXPECT_THAT(Messages(ReadLogEntries(logger_.Path())), Not(::testing::Contains(HasSubstr("Exception"))));
}

TEST_F(RefusedAttribute, RowByRowABadRowStillFailsTheRead)
{
    EMULATOR_ONLY_TEST("fault switches");
    // Without a row status array the block is not trusted: the bad row is
    // met by SQLGetData and fails the read.
    for (const char* attribute : {"SQL_ATTR_ROW_ARRAY_SIZE", "SQL_ATTR_ROW_STATUS_PTR"}) {
        SCOPED_TRACE(attribute);
        DatabaseSite::Execute(kGridSource, "DELETE FROM EMULATOR_FAULTS;");
        // The connection is opened again only if it is no longer open when the next attribute's
        // case begins.
        if (!database_.IsOpen()) {
            ASSERT_TRUE(OpenDBConnection(logger_, database_, kGridSource, "", ""));
        }
        Refuse(attribute);
        // TIME 2300 s is row i = 1300; its value becomes text that cannot be read as a number.
        DatabaseSite::Execute(kGridSource, "UPDATE GRID SET V = 'n/a' WHERE TIME = datetime(2300, 'unixepoch');");
        try {
            WrongValues();
            ADD_FAILURE() << "the read succeeded";
        } catch (const Exception& error) {
            // The read must throw, and the message must carry the driver's cast error.
            EXPECT_THAT(error.Message(), HasSubstr("Invalid character value for cast"));
        }
        // Restoring V = 1300 lets the next attribute's case start from a grid whose only bad row
        // is the one it sets itself.
        DatabaseSite::Execute(kGridSource, "UPDATE GRID SET V = 1300 WHERE TIME = datetime(2300, 'unixepoch');");
    }
}

}  // namespace
