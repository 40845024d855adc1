// Connections and statements: accounts (28000), unreachable databases,
// the query time-out (HYT00), the statement trace, diagnostics that stay
// readable until the next call, and prepared statements with parameters.
#include "EmulatorSite.h"
#include "OdbcTestClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace emulator_test {
namespace {

// Opens in binary mode so that the trace is compared byte for byte, tabs and multi-byte characters
// included. A file that cannot be opened yields an empty string, so the comparison that uses it
// fails instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the first five characters of a diagnostic text as its SQLSTATE. A shorter text comes back
// whole, and an empty one gives an empty state.
std::string State(const std::string& diagnostic) { return diagnostic.substr(0, 5); }

// The suite shares one emulator site, so every test reads the same database files and DSN entries.
class Connection : public ::testing::Test {
protected:
    // EmuSmall, EmuTraced and EmuEnvTraced all point at the same small database. Only EmuTraced
    // names a trace file in its entry, so EmuEnvTraced can only trace through the environment
    // variable. EmuMissing names a path that is never created.
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        const std::string small = site.MakeSmallDatabase("small.db");
        site.Register({
            {"EmuSmall", small, ""},
            {"EmuUsers", site.MakeDatabase("users.db", "INSERT INTO EMULATOR_USERS VALUES ('alice', 'secret'), ('bob', NULL);"), ""},
            {"EmuTraced", small, "TraceFile = " + site.Path("trace.sql")},
            {"EmuMissing", site.Path("no-such-file.db"), ""},
            {"EmuEnvTraced", small, ""},
        });
    }
    // Runs once, after the last test of the suite.
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }
};

// The driver manager frees nothing at exit; the driver's own table destroys
// the connection and its statements then, each exactly once.
TEST_F(Connection, AProcessMayEndWithAConnectionAndItsStatementsOpen) {
#if defined(__SANITIZE_ADDRESS__)
    // The driver manager's own handles stay allocated at exit, and the leak
    // check that would report them cannot stop the process's threads then;
    // the plain build runs this case, where the old table crashed.
    GTEST_SKIP() << "a process ending with driver-manager handles open cannot pass the exit leak check";
#endif
    // With the threadsafe style the death test runs again in a fresh process, instead of forking
    // this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits while the connection and both statements are still allocated, one of them
    // holding a result. The test expects exit code 0 and sets no pattern for standard error, so a
    // crash during exit cleanup shows up as a different status.
    EXPECT_EXIT(
        {
            OdbcConnection connection;
            connection.Open("DSN=EmuSmall");
            OdbcStatement reading(connection);
            OdbcStatement idle(connection);
            reading.ExecDirect("SELECT 1");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Connection, AccountsAreCheckedWhenTheDatabaseDefinesThem) {
    // Each case pairs the credential text appended to the DSN with whether the connection must
    // succeed.
    const struct {
        const char* credentials;
        bool accepted;
    } cases[] = {
        {"UID=alice;PWD=secret", true},
        {"UID=alice;PWD=wrong", false},
        {"UID=alice", false},
        {"UID=mallory;PWD=secret", false},
        {"", false},
        {"UID=bob", true},  // an account without a password
        {"UID=bob;PWD=", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.credentials);
        OdbcConnection connection;
        // Connect returns the code rather than requiring success, so the rejected cases can be
        // checked.
        const SQLRETURN rc = connection.Connect(std::string("DSN=EmuUsers;") + c.credentials);
        EXPECT_EQ(SQL_SUCCEEDED(rc), c.accepted) << connection.Diagnostic();
        if (!c.accepted) {
            // Every rejected case must fail with the same state, whether the password is wrong,
            // missing or the account is unknown.
            EXPECT_EQ(State(connection.Diagnostic()), "28000");
        }
    }
}

TEST_F(Connection, DatabaseWithoutAccountsTakesAnyCredentials) {
    OdbcConnection connection;
    connection.Open("DSN=EmuSmall;UID=anyone;PWD=anything");
}

TEST_F(Connection, MissingDatabaseFileFailsWith08001) {
    OdbcConnection connection;
    // The EmuMissing file never exists, so the connection must fail with SQL_ERROR and state
    // 08001.
    EXPECT_EQ(connection.Connect("DSN=EmuMissing"), SQL_ERROR);
    EXPECT_EQ(State(connection.Diagnostic()), "08001");
}

TEST_F(Connection, ConnectionStringOverridesTheDsnEntry) {
    // The DSN names a missing file; the string's Database wins.
    OdbcConnection connection;
    // Database points at the same file as EmuSmall, whose manifest holds four rows.
    connection.Open("DSN=EmuMissing;Database=" + EmulatorSite::Get().Path("small.db"));
    OdbcStatement statement(connection);
    EXPECT_EQ(statement.Query("SELECT COUNT(*) FROM AG_MANIFEST"), (std::vector<Row>{{"4"}}));
}

TEST_F(Connection, LongStatementOverItsTimeoutFailsWithHYT00) {
    OdbcConnection connection;
    connection.Open("DSN=EmuSmall");
    OdbcStatement statement(connection);
    // ODBC carries integer attributes in the pointer argument itself, so this cast sets a time-out
    // of one second.
    ASSERT_EQ(SQLSetStmtAttr(statement.Handle(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0), SQL_SUCCESS);
    const auto start = std::chrono::steady_clock::now();
    // The recursive CTE has no stop condition, so only the time-out can end it.
    const SQLRETURN rc = statement.ExecDirect(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT MAX(i) FROM n");
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(State(statement.Diagnostic()), "HYT00");
    // A lower bound of 0.9 s shows the time-out did not fire early; the 10 s upper bound shows it
    // was enforced at all.
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 10.0);
    // The statement handle stays usable.
    EXPECT_EQ(statement.Query("SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;").size(), 2u);
}

TEST_F(Connection, TraceRecordsEveryStatementByteForByte) {
    const std::string trace = EmulatorSite::Get().Path("trace.sql");
    const std::string statements[] = {
        "SELECT TOP 1 TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND "
        "TIME<='2024-03-01 08:00:00' ORDER BY TIME DESC;",
        "SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Operator' AND PS_NAME='B1'",
        "SELECT  'tab\there', 'caf\xC3\xA9'  ;  ",
        "SELECT * FROM NO_SUCH_TABLE",  // failing statements are recorded too
    };
    {
        OdbcConnection connection;
        connection.Open("DSN=EmuTraced");
        OdbcStatement statement(connection);
        // The return code is ignored; only the trace is checked here.
        statement.ExecDirect(statements[0]);
        // Prepared statements are recorded once, when prepared.
        ASSERT_EQ(SQLPrepare(statement.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(statements[1].c_str())),
                             SQL_NTS), SQL_SUCCESS);
        // Executing a prepared statement must not record it again, so its text appears once in the
        // expected trace.
        SQLExecute(statement.Handle());
        // Closes the cursor so that the handle can run a direct statement next.
        SQLFreeStmt(statement.Handle(), SQL_CLOSE);
        // The tab, the non-ASCII bytes and the extra spaces must reach the trace unchanged, with
        // no trimming.
        statement.ExecDirect(statements[2]);
        EXPECT_EQ(statement.ExecDirect(statements[3]), SQL_ERROR);
        // The file is complete while the connection is still open.
        std::string expected;
        // Each statement is followed by a newline, in the order it was issued.
        for (const std::string& s : statements) expected += s + "\n";
        EXPECT_EQ(ReadFile(trace), expected);
    }
}

TEST_F(Connection, TraceFileFromTheEnvironment) {
    const std::string trace = EmulatorSite::Get().Path("env-trace.sql");
    // Set before Open, so the connection sees it. The last argument overwrites any earlier value.
    setenv("VERDANTA_EMULATOR_TRACE", trace.c_str(), 1);
    {
        OdbcConnection connection;
        connection.Open("DSN=EmuEnvTraced");
        OdbcStatement statement(connection);
        statement.ExecDirect("SELECT 1");
    }
    // Unset after the connection has closed, so that no later test is traced.
    unsetenv("VERDANTA_EMULATOR_TRACE");
    EXPECT_EQ(ReadFile(trace), "SELECT 1\n");
}

TEST_F(Connection, DiagnosticsStayReadableUntilTheNextCall) {
    OdbcConnection connection;
    connection.Open("DSN=EmuSmall");
    OdbcStatement statement(connection);
    // The name has three parts, but the message names only the table.
    ASSERT_EQ(statement.ExecDirect("SELECT * FROM SCHEMA.OAUSER.NO_SUCH_TABLE"), SQL_ERROR);
    // Reading the diagnostic records twice shows that reading does not clear them.
    for (int read = 0; read < 2; ++read) {
        const auto records = ReadDiagnostics(SQL_HANDLE_STMT, statement.Handle());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].state, "42S02");
        EXPECT_NE(records[0].message.find("no such table: NO_SUCH_TABLE"), std::string::npos) << records[0].message;
    }
    SQLINTEGER count = 0;
    // Record number 0 is the header; its SQL_DIAG_NUMBER field counts the records.
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, statement.Handle(), 0, SQL_DIAG_NUMBER, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, 1);
    // A short message buffer truncates and says so.
    SQLCHAR state[6];
    // A 10-byte buffer holds 9 characters and the terminator. The call reports
    // SQL_SUCCESS_WITH_INFO and gives the full message length through length.
    SQLCHAR message[10];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, statement.Handle(), 1, state, &native, message, sizeof message, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(message)).size(), 9u);
    EXPECT_GT(length, 9);

    // A successful call must clear the earlier record.
    ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect("SELECT 1")));
    EXPECT_TRUE(ReadDiagnostics(SQL_HANDLE_STMT, statement.Handle()).empty());
}

TEST_F(Connection, UsageErrorsHaveTheirStates) {
    OdbcConnection connection;
    connection.Open("DSN=EmuSmall");
    OdbcStatement statement(connection);
    const struct {
        const char* sql;
        const char* state;
    } cases[] = {
        {"SELECT NO_SUCH_COLUMN FROM AG_C_DATA", "42S22"},
        {"SELEKT 1", "42000"},
        {"SELECT N_PARAM('T1') FROM AG_MANIFEST", "42000"},
        {"SELECT N_PARAM('T1')", "42000"},
        {"SELECT 'unterminated", "42000"},
        {"SELECT 1; SELECT 2", "42000"},
    };
    // The same handle is reused; each failure must replace the previous diagnostic with its own
    // state.
    for (const auto& c : cases) {
        EXPECT_EQ(statement.ExecDirect(c.sql), SQL_ERROR) << c.sql;
        EXPECT_EQ(State(statement.Diagnostic()), c.state) << c.sql << ": " << statement.Diagnostic();
    }
}

TEST_F(Connection, PreparedStatementRunsTwiceWithParameters) {
    OdbcConnection connection;
    connection.Open("DSN=EmuSmall");
    OdbcStatement statement(connection);
    SQLHSTMT h = statement.Handle();
    const char* sql = "SELECT TOP 1 TIME, N_PARAM(?) FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER=? ORDER BY TIME DESC";
    // N_PARAM takes a literal only, as the server's function does.
    ASSERT_EQ(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS), SQL_ERROR);

    sql = "SELECT TOP 1 TIME, NUMBER_VALUE FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER=? AND NUMBER_VALUE>? "
          "ORDER BY TIME DESC";
    // The second text has two markers and selects two columns.
    ASSERT_EQ(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT parameters = 0, columns = 0;
    SQLNumParams(h, &parameters);
    SQLNumResultCols(h, &columns);
    EXPECT_EQ(parameters, 2);
    EXPECT_EQ(columns, 2);
    // The buffer is bound by address, so rewriting it before a later execute changes the value
    // with no new binding. SQL_NTS makes the driver read up to the terminator.
    char name[8] = "T2";
    double above = 0;
    SQLLEN nameLength = SQL_NTS;
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, name, sizeof name, &nameLength);
    // A double needs no length indicator. With above at 0, the filter is NUMBER_VALUE>0.
    SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &above, 0, nullptr);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << statement.Diagnostic();
    EXPECT_EQ(statement.FetchAll(), (std::vector<Row>{{"2024-03-01 08:06:00", "70"}}));
    // Closes the cursor so that the same prepared statement can run again.
    SQLFreeStmt(h, SQL_CLOSE);
    std::snprintf(name, sizeof name, "T1");
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << statement.Diagnostic();
    EXPECT_EQ(statement.FetchAll(), (std::vector<Row>{{"2024-03-01 08:05:00", "6.5"}}));

    // SQL_RESET_PARAMS drops both bindings, so executing with unbound markers must fail with
    // 07002.
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    EXPECT_EQ(SQLExecute(h), SQL_ERROR);
    EXPECT_EQ(State(statement.Diagnostic()), "07002");
}

}  // namespace
}  // namespace emulator_test
