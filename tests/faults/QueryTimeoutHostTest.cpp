// The configured query time-out, seen from a host: a statement that the
// server holds longer than QueryTimeout is cut by the driver with HYT00 at
// the time-out (the emulator's delayed statement fails only when its
// time-out ends the wait first), the read answers 1, the connection's log
// names the time-out, and the next call opens the database again and reads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "HostTest.h"

namespace {

using namespace tessel::testing;
using ::testing::Contains;
using ::testing::HasSubstr;

class QueryTimeout : public HostTest {
protected:
    // A connection on the plant whose statements may run one second.
    tessel2_connection OpenWithOneSecond()
    {
        std::filesystem::create_directories(data_.Folder());
        std::ofstream(data_.Folder() / "Verdanta_TimeoutConfiguration.xml")
            << "<?xml version=\"1.0\" ?>\n<settings>\n"
               "    <setting key=\"DSN\" value=\"Plant\" />\n"
               "    <setting key=\"QueryTimeout\" value=\"1\" />\n"
               "</settings>\n";
        tessel2_connection connection = 0;
        EXPECT_EQ(open("Timeout", &connection), TESSEL2_OK);
        if (connection != 0) {
            opened_.push_back(connection);
        }
        return connection;
    }

    void TearDown() override
    {
        BrowseSite::Execute("Plant", "DELETE FROM EMULATOR_FAULTS;");
        HostTest::TearDown();
    }
};

TEST_F(QueryTimeout, AStatementHeldPastTheTimeOutFailsAndTheNextCallReopens)
{
    EMULATOR_ONLY_TEST("fault switches");
    const tessel2_connection connection = OpenWithOneSecond();
    ASSERT_NE(connection, 0u);
    const tessel2_tag tag = TagOf(connection, "P1", "T2");
    tessel2_vector vector = 0;
    ASSERT_EQ(readCurrent(connection, &tag, 1, &vector), TESSEL2_OK);
    const std::vector<Cell> before = TakeCells(vector);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].index(), 1u);  // a value to read again at the end

    // The server holds the current read's statement for three seconds.
    BrowseSite::Execute("Plant", "INSERT INTO EMULATOR_FAULTS (KIND, DELAY_MS, MATCH) VALUES "
                                 "('delay_statement', 3000, 'N_PARAM(''T2'')');");
    const std::size_t logged = LogEntries(ConnectionLog("Timeout")).size();
    BrowseSite::TakeTrace();
    vector = 0;
    EXPECT_EQ(readCurrent(connection, &tag, 1, &vector), TESSEL2_FAILED);
    EXPECT_EQ(vector, 0u);
    EXPECT_THAT(BrowseSite::TakeTrace(), HasSubstr("N_PARAM('T2')"));
    const std::vector<std::string> failure = EntriesAfter(ConnectionLog("Timeout"), logged);
    EXPECT_THAT(failure, Contains(::testing::AllOf(HasSubstr("Error: OffsetGroup::ReadCurrentData: Exception caught: "),
                                                   HasSubstr("Timeout expired"),
                                                   HasSubstr("The connection was closed."))));

    // The delay is spent; the next call opens the database again.
    const std::size_t failed = LogEntries(ConnectionLog("Timeout")).size();
    vector = 0;
    ASSERT_EQ(readCurrent(connection, &tag, 1, &vector), TESSEL2_OK);
    EXPECT_EQ(TakeCells(vector), before);
    EXPECT_THAT(EntriesAfter(ConnectionLog("Timeout"), failed), Contains("Debug: OpenDBConnection: Connected."));
}

}  // namespace
