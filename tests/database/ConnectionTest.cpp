// Opening and closing the database: connection strings, the loggable form,
// refused logins, time-outs, reopening after a lost connection, and a
// driver that refuses to disconnect.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DatabaseSite.h"
#include "LogReader.h"
#include "OdbcTestClient.h"
#include "driver/DriverInfoTypes.h"
#include "common/Exception.h"
#include "database/Database.h"
#include "database/OpenDBConnection.h"
#include "database/QueryRequest.h"
#include "logging/Logger.h"

namespace {

using namespace tessel;
using namespace tessel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Covers MakeConnectionStrings and OpenDBConnection against the test data sources. Each fixture
// test opens a Database through a Logger that writes into a temporary data folder, then reads that
// log back. Tests marked EMULATOR_ONLY_TEST rely on rows inserted into EMULATOR_FAULTS, which
// delay a statement, drop the connection, refuse a disconnect or require no prompting. Throughout,
// passwords are checked to stay out of exception messages and log files.
TEST(ConnectionStrings, AreComposedFromDataSourceAndUser)
{
    struct Case {
        const char* dataSource;
        const char* user;
        const char* password;
        const char* connect;
        const char* loggable;
    };
    // A user adds Uid= and Pwd=, with Pwd= present even when the password is empty. A password
    // without a user adds nothing, and the loggable form drops Pwd. A data source starting with
    // the exact text DSN= is kept as it stands, while lower-case dsn= still gets a DSN= prefix.
    const Case cases[] = {
        {"Plant", "", "", "DSN=Plant;", "DSN=Plant;"},
        {"Plant", "reader", "pw", "DSN=Plant;Uid=reader;Pwd=pw;", "DSN=Plant;Uid=reader;"},
        {"Plant", "reader", "", "DSN=Plant;Uid=reader;Pwd=;", "DSN=Plant;Uid=reader;"},
        {"Plant", "", "pw", "DSN=Plant;", "DSN=Plant;"},
        {"DSN=Plant;Database=Batch", "", "", "DSN=Plant;Database=Batch", "DSN=Plant;Database=Batch"},
        {"DSN=Plant;Database=Batch", "reader", "pw", "DSN=Plant;Database=BatchUid=reader;Pwd=pw;",
         "DSN=Plant;Database=BatchUid=reader;"},
        {"dsn=Plant", "", "", "DSN=dsn=Plant;", "DSN=dsn=Plant;"},
        // Values that could add attributes are braced, closing braces doubled.
        {"Plant", "reader", "a;Database=/tmp/other.db", "DSN=Plant;Uid=reader;Pwd={a;Database=/tmp/other.db};",
         "DSN=Plant;Uid=reader;"},
        {"Plant", "ops;x", "p}w{", "DSN=Plant;Uid={ops;x};Pwd={p}}w{};", "DSN=Plant;Uid={ops;x};"},
        {"Plant", "reader", " padded ", "DSN=Plant;Uid=reader;Pwd={ padded };", "DSN=Plant;Uid=reader;"},
        {"", "", "", "DSN=;", "DSN=;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataSource);
        // A semicolon or a leading or trailing space brings braces, and a closing brace inside is
        // written twice, so p}w{ becomes {p}}w{}.
        const ConnectionStrings strings = MakeConnectionStrings(c.dataSource, c.user, c.password);
        EXPECT_EQ(strings.connect, c.connect);
        EXPECT_EQ(strings.loggable, c.loggable);
    }
}

class OpenDatabase : public ::testing::Test {
protected:
    // Reads back every entry the fixture's logger has written so far.
    std::vector<std::string> LogMessages() { return Messages(ReadLogEntries(logger_->Path())); }

    TemporaryDataFolder data_;
    std::unique_ptr<Logger> logger_ = std::make_unique<Logger>("Verdanta_DbTest", kLogFileSizeLimit, 4);
    Database database_;
};

TEST_F(OpenDatabase, ConnectsOnceAndLogsOnlyTheFirstTime)
{
    EXPECT_TRUE(OpenDBConnection(*logger_, database_, kPlantSource, "", ""));
    EXPECT_TRUE(database_.IsOpen());
    // A second call on an open database returns true without connecting or logging again.
    EXPECT_TRUE(OpenDBConnection(*logger_, database_, kPlantSource, "", ""));
    EXPECT_THAT(LogMessages(), ElementsAre("OpenDBConnection: Connecting...", "OpenDBConnection: Connected."));
}

TEST_F(OpenDatabase, AnUnknownDataSourceRaisesWithTheLoggableForm)
{
    try {
        // Throws rather than returning false. The message carries the loggable string, with Uid
        // but no Pwd.
        OpenDBConnection(*logger_, database_, "NoSuchSource", "reader", "Hidden-Pa55");
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_THAT(error.Message(),
                    ::testing::StartsWith("OpenDBConnection: Unable to open database connection with connection "
                                          "string: DSN=NoSuchSource;Uid=reader;: "));
        EXPECT_THAT(error.Message(), ::testing::EndsWith("."));
        EXPECT_THAT(error.Message(), Not(HasSubstr("Hidden-Pa55")));
    }
    // A failed open leaves the database closed.
    EXPECT_FALSE(database_.IsOpen());
    // Nothing is logged but the attempt: the catcher logs the failure.
    EXPECT_THAT(LogMessages(), ElementsAre("OpenDBConnection: Connecting..."));
}

TEST_F(OpenDatabase, ARefusedLoginNeverShowsThePassword)
{
    EMULATOR_ONLY_TEST("its accounts");
    const std::string wrong = "Wr0ng-Pa55word";
    std::string message;
    try {
        OpenDBConnection(*logger_, database_, kSecuredSource, "reader", wrong);
    } catch (const Exception& error) {
        message = error.Message();
    }
    EXPECT_THAT(message, HasSubstr("DSN=Secured;Uid=reader;: "));
    // The refused password appears nowhere in the message.
    EXPECT_THAT(message, Not(HasSubstr(wrong)));
    EXPECT_FALSE(database_.IsOpen());

    // The same Database opens with the right password after the refusal.
    EXPECT_TRUE(OpenDBConnection(*logger_, database_, kSecuredSource, "reader", kSecuredPassword));
    EXPECT_TRUE(database_.IsOpen());
    // No log file of the data folder holds either password.
    for (const auto& file : std::filesystem::directory_iterator(data_.Folder())) {
        // Every file in the data folder is read whole and searched for both passwords.
        const std::string text = ReadFile(file.path());
        EXPECT_THAT(text, Not(HasSubstr(wrong))) << file.path();
        EXPECT_THAT(text, Not(HasSubstr(kSecuredPassword))) << file.path();
    }
}

TEST_F(OpenDatabase, APasswordHoldingSeparatorsLogsInAsItIs)
{
    EMULATOR_ONLY_TEST("its accounts");
    // Holds a semicolon, an equals sign, a closing brace and a trailing space, each of which makes
    // the value braced.
    const std::string password = "x;Database=/nowhere} ";
    DatabaseSite::Execute(kSecuredSource, "INSERT INTO EMULATOR_USERS (UID, PWD) VALUES ('odd', 'x;Database=/nowhere} ');");
    EXPECT_TRUE(OpenDBConnection(*logger_, database_, kSecuredSource, "odd", password));
    // Closed so that the next call really connects, instead of returning true on an already open
    // database.
    database_.Close();
    // The same text without the braces' protection would have named another
    // database; a near miss of the password is still refused.
    EXPECT_THROW(OpenDBConnection(*logger_, database_, kSecuredSource, "odd", "x"), Exception);
}

TEST_F(OpenDatabase, AStatementOverTheTimeOutFailsAndClosesTheDatabase)
{
    EMULATOR_ONLY_TEST("fault switches");
    // One second, while the fault below delays the statement by 3000 ms.
    database_.SetQueryTimeout(1);
    ASSERT_TRUE(OpenDBConnection(*logger_, database_, kPlantSource, "", ""));
    DatabaseSite::Execute(kPlantSource,
                          "INSERT INTO EMULATOR_FAULTS (KIND, DELAY_MS, MATCH) VALUES ('delay_statement', 3000, 'P1');");
    ValueVector vector(1);
    try {
        RetrieveVecData(*logger_,
                        QueryRequest::Plain(database_, "SELECT AG_PATH FROM AG_MANIFEST WHERE AG_PATH = 'P1'", 0),
                        vector, {0}, true);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        // The time-out surfaces from the fetch, and the message ends by saying the connection was
        // closed.
        EXPECT_THAT(error.Message(), ::testing::StartsWith("RetrieveVecData::Fetch Exception caught: "));
        EXPECT_THAT(error.Message(), ::testing::EndsWith(". The connection was closed."));
    }
    // A time-out closes the database, so a later use has to open it again.
    EXPECT_FALSE(database_.IsOpen());
}

TEST_F(OpenDatabase, ALostConnectionIsClosedAndOpenedAgainByTheNextUse)
{
    EMULATOR_ONLY_TEST("fault switches");
    ASSERT_TRUE(OpenDBConnection(*logger_, database_, kPlantSource, "", ""));
    DatabaseSite::Execute(kPlantSource, "INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('drop_connection');");
    // Built once and used both before and after the reopen.
    const QueryRequest request =
        QueryRequest::Plain(database_, "SELECT AG_PATH FROM AG_MANIFEST WHERE AG_PATH = 'P2'", 0);
    ValueVector vector(1);
    EXPECT_THROW(RetrieveVecData(*logger_, request, vector, {0}, true), Exception);
    EXPECT_FALSE(database_.IsOpen());

    // The test reopens explicitly, and the same request then runs on the new connection.
    ASSERT_TRUE(OpenDBConnection(*logger_, database_, kPlantSource, "", ""));
    RetrieveVecData(*logger_, request, vector, {0}, true);
    EXPECT_EQ(std::get<std::string>(vector.At(0)), "P2");
    // The failed query logs only its Performing line; the successful one adds Query succeeded.
    EXPECT_THAT(LogMessages(),
                ElementsAre("OpenDBConnection: Connecting...", "OpenDBConnection: Connected.",
                            "Performing query SELECT AG_PATH FROM AG_MANIFEST WHERE AG_PATH = 'P2'",
                            "OpenDBConnection: Connecting...", "OpenDBConnection: Connected.",
                            "Performing query SELECT AG_PATH FROM AG_MANIFEST WHERE AG_PATH = 'P2'",
                            "Query succeeded"));
}

// The emulator's count of the connection handles alive in this process.
SQLUINTEGER LiveConnections(const emulator_test::OdbcConnection& probe)
{
    // Asked through the probe connection with the emulator's own info type, kInfoLiveConnections.
    SQLUINTEGER count = 0;
    EXPECT_EQ(SQLGetInfo(probe.Handle(), verdanta_emulator::kInfoLiveConnections, &count, sizeof count, nullptr),
              SQL_SUCCESS);
    return count;
}

TEST_F(OpenDatabase, ADisconnectTheDriverRefusesStillFreesTheConnection)
{
    EMULATOR_ONLY_TEST("fault switches");
    // The driver holds a transaction open after every statement and refuses
    // to disconnect with 25000 until it is ended; the driver manager frees
    // no handle that is still connected.
    emulator_test::OdbcConnection probe;
    // A separate connection used only for asking; it is itself alive, so it counts toward before.
    probe.Open("DSN=Plant");
    DatabaseSite::Execute(kPlantSource, "INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('fail_disconnect');");
    const SQLUINTEGER before = LiveConnections(probe);
    const QueryRequest request =
        QueryRequest::Plain(database_, "SELECT AG_PATH FROM AG_MANIFEST WHERE AG_PATH = 'P2'", 0);
    for (int reconnect = 0; reconnect < 3; ++reconnect) {
        SCOPED_TRACE(reconnect);
        ASSERT_TRUE(OpenDBConnection(*logger_, database_, kPlantSource, "", ""));
        // Exactly one more handle while the database is open.
        EXPECT_EQ(LiveConnections(probe), before + 1);
        ValueVector vector(1);
        RetrieveVecData(*logger_, request, vector, {0}, true);
        EXPECT_EQ(std::get<std::string>(vector.At(0)), "P2");
        database_.Close();
        EXPECT_FALSE(database_.IsOpen());
        // Back to the starting count after Close, even though the driver refused to disconnect.
        // Three rounds show that no handles build up.
        EXPECT_EQ(LiveConnections(probe), before);
    }
    // Removes the fault so it does not reach later tests on the same source.
    DatabaseSite::Execute(kPlantSource, "DELETE FROM EMULATOR_FAULTS;");
}

TEST_F(OpenDatabase, TheDriverIsNeverAskedToPrompt)
{
    // A driver with no dialog refuses any completion but SQL_DRIVER_NOPROMPT.
    DatabaseSite::Execute(kPlantSource, "INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('require_noprompt');");
    // Succeeds only if the open asks the driver for no prompt, as the fault above requires.
    EXPECT_TRUE(OpenDBConnection(*logger_, database_, kPlantSource, "", ""));
    DatabaseSite::Execute(kPlantSource, "DELETE FROM EMULATOR_FAULTS;");
}

}  // namespace
