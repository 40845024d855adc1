// Faults that only a real server has, seen from a host: the server ends the
// adapter's session in the middle of a read, the server restarts between
// two calls, the server works on a statement past the query time-out, and
// many hosts read at once. Each runs with PostgreSQL behind the data source
// and is skipped on the emulator.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "HostTest.h"
#include "ServerSession.h"

namespace {

using namespace tessel::testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

#define SERVER_ONLY_TEST()                                     \
    if (!emulator_test::EmulatorSite::Get().OnPostgres()) {   \
        GTEST_SKIP() << "needs the PostgreSQL back end";      \
    }

class ServerFaults : public HostTest {
protected:
    void TearDown() override
    {
        HostTest::TearDown();
        if (emulator_test::EmulatorSite::Get().OnPostgres()) {
            BrowseSite::Execute("Plant", "SELECT 1;");  // the server's copy made afresh
        }
    }

    tessel2_connection OpenPlant(const std::string& name, int queryTimeout = 10)
    {
        std::filesystem::create_directories(data_.Folder());
        std::ofstream(data_.Folder() / ("Verdanta_" + name + "Configuration.xml"))
            << "<?xml version=\"1.0\" ?>\n<settings>\n"
               "    <setting key=\"DSN\" value=\"Plant\" />\n"
               "    <setting key=\"QueryTimeout\" value=\""
            << queryTimeout << "\" />\n</settings>\n";
        tessel2_connection connection = 0;
        EXPECT_EQ(open(name.c_str(), &connection), TESSEL2_OK);
        if (connection != 0) {
            opened_.push_back(connection);
        }
        return connection;
    }

    // T1 and T2 of P1 at 08:00, 08:01, 08:02, 08:03 and its status.
    tessel2_status ReadGrid(tessel2_connection connection, std::vector<std::vector<Cell>>& cells)
    {
        const std::vector<tessel2_tag> tags = {TagOf(connection, "P1", "T1"), TagOf(connection, "P1", "T2")};
        std::vector<tessel2_vector> rows(4);
        const tessel2_status status = readHistoricalEx(connection, tags.data(), 2, k0800, 60, 4, rows.data());
        cells.clear();
        for (tessel2_vector row : rows) {
            if (row != 0) {
                cells.push_back(TakeCells(row));
            }
        }
        return status;
    }

    static auto TheWorkedExample()
    {
        return ElementsAre(ElementsAre(1.5f, 10.0f), ElementsAre(2.5f, 20.0f), ElementsAre(3.5f, 30.0f),
                           ElementsAre(4.5f, 40.0f));
    }

    // The process id of another session of this database that meets
    // `condition` (SQL on pg_stat_activity), or empty text.
    static std::string Session(ServerSession& admin, const std::string& condition)
    {
        return admin.Query("SELECT pid FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                           "datname = current_database() AND " + condition + " LIMIT 1");
    }

    // Waits up to ten seconds until such a session appears (`present`) or
    // none is left; returns whether it happened.
    static bool AwaitSession(ServerSession& admin, const std::string& condition, bool present)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (Session(admin, condition).empty() != present) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

TEST_F(ServerFaults, TheServerEndingTheSessionMidReadFailsTheReadAndTheNextReadReconnects)
{
    SERVER_ONLY_TEST();
    const tessel2_connection connection = OpenPlant("Ended");
    ASSERT_NE(connection, 0u);
    std::vector<std::vector<Cell>> cells;
    ASSERT_EQ(ReadGrid(connection, cells), TESSEL2_OK);

    // An administrator holds the continuous data locked, so the read's
    // statement waits inside the server; the administrator then ends the
    // adapter's session.
    ServerSession admin("Plant");
    admin.Query("BEGIN");
    admin.Query("LOCK TABLE ag_c_data IN ACCESS EXCLUSIVE MODE");
    std::future<tessel2_status> read =
        std::async(std::launch::async, [&] { return ReadGrid(connection, cells); });
    ASSERT_TRUE(AwaitSession(admin, "wait_event_type = 'Lock'", true)) << "the read never reached the server";
    const std::string pid = Session(admin, "wait_event_type = 'Lock'");
    const std::size_t logged = LogEntries(ConnectionLog("Ended")).size();
    admin.Query("SELECT pg_terminate_backend(" + pid + ")");
    EXPECT_EQ(read.get(), TESSEL2_FAILED);
    admin.Query("ROLLBACK");
    EXPECT_THAT(EntriesAfter(ConnectionLog("Ended"), logged),
                Contains(AllOf(HasSubstr("Exception caught"), HasSubstr("terminating connection due to administrator"),
                               HasSubstr("The connection was closed."))));

    ASSERT_EQ(ReadGrid(connection, cells), TESSEL2_OK);
    EXPECT_THAT(cells, TheWorkedExample());
}

TEST_F(ServerFaults, AfterTheServerRestartedTheFirstCallFailsAndTheNextReconnects)
{
    SERVER_ONLY_TEST();
    const tessel2_connection connection = OpenPlant("Restarted");
    ASSERT_NE(connection, 0u);
    std::vector<std::vector<Cell>> cells;
    ASSERT_EQ(ReadGrid(connection, cells), TESSEL2_OK);

    const std::string restart = std::string(POSTGRES_SCRIPT) + " restart " +
                                std::getenv("VERDANTA_TEST_POSTGRES") + " >/dev/null";
    ASSERT_EQ(std::system(restart.c_str()), 0);

    // The adapter keeps its connection until a statement fails on it: the
    // first call meets the closed session and closes the database, the
    // next opens it again.
    const std::size_t logged = LogEntries(ConnectionLog("Restarted")).size();
    EXPECT_EQ(ReadGrid(connection, cells), TESSEL2_FAILED);
    EXPECT_THAT(EntriesAfter(ConnectionLog("Restarted"), logged),
                Contains(AllOf(HasSubstr("Exception caught"), HasSubstr("The connection was closed."))));
    ASSERT_EQ(ReadGrid(connection, cells), TESSEL2_OK);
    EXPECT_THAT(cells, TheWorkedExample());
    EXPECT_THAT(EntriesAfter(ConnectionLog("Restarted"), logged), Contains("Debug: OpenDBConnection: Connected."));
}

TEST_F(ServerFaults, AStatementTheServerWorksOnPastTheTimeOutIsCancelledOnTheServer)
{
    SERVER_ONLY_TEST();
    const tessel2_connection connection = OpenPlant("Slow", 1);
    ASSERT_NE(connection, 0u);
    // The continuous data becomes a view that makes the server work five
    // seconds on every statement that reads it.
    ServerSession admin("Plant");
    admin.Query("ALTER TABLE ag_c_data RENAME TO ag_c_rows");
    admin.Query("CREATE VIEW ag_c_data AS SELECT r.* FROM ag_c_rows r, (SELECT pg_sleep(5)) AS s");

    std::vector<std::vector<Cell>> cells;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadGrid(connection, cells), TESSEL2_FAILED);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Cut at the time-out, not after the server's five seconds.
    EXPECT_LT(waited, std::chrono::milliseconds(4500));
    EXPECT_THAT(LogMessages(ConnectionLog("Slow")),
                Contains(AllOf(HasSubstr("OffsetGroup::ReadHistoricalData"), HasSubstr("The connection was closed."))));
    // The server stopped working on it: soon no session runs it any more,
    // well before the five seconds are over.
    EXPECT_TRUE(AwaitSession(admin, "state = 'active' AND query LIKE '%ag_c_data%'", false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));

    admin.Query("DROP VIEW ag_c_data");
    admin.Query("ALTER TABLE ag_c_rows RENAME TO ag_c_data");
    ASSERT_EQ(ReadGrid(connection, cells), TESSEL2_OK);
    EXPECT_THAT(cells, TheWorkedExample());
}

TEST_F(ServerFaults, EightHostsWithTheirOwnConnectionsReadAtOnceAndGetEveryValueRight)
{
    SERVER_ONLY_TEST();
    constexpr int kHosts = 8;
    constexpr int kRounds = 10;
    std::vector<tessel2_connection> connections;
    for (int h = 0; h < kHosts; ++h) {
        connections.push_back(OpenPlant("Host" + std::to_string(h)));
        ASSERT_NE(connections.back(), 0u);
    }
    std::vector<std::future<std::string>> hosts;
    for (int h = 0; h < kHosts; ++h) {
        hosts.push_back(std::async(std::launch::async, [this, connection = connections[h]] {
            const std::vector<std::vector<Cell>> expected = {
                {1.5f, 10.0f}, {2.5f, 20.0f}, {3.5f, 30.0f}, {4.5f, 40.0f}};
            for (int round = 0; round < kRounds; ++round) {
                std::vector<std::vector<Cell>> cells;
                if (ReadGrid(connection, cells) != TESSEL2_OK) {
                    return std::string("read failed");
                }
                if (cells != expected) {
                    return std::string("wrong values");
                }
            }
            return std::string();
        }));
    }
    for (auto& host : hosts) {
        EXPECT_EQ(host.get(), "");
    }
}

}  // namespace
