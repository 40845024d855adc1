// Fault switches: rows of EMULATOR_FAULTS, set through a second connection
// (or the same one) while the connection under test stays open.
#include "EmulatorSite.h"
#include "OdbcTestClient.h"

#include <gtest/gtest.h>

#include <chrono>

namespace emulator_test {
namespace {

const char* const kManifest = "SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;";
const char* const kDiscrete = "SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Operator' AND PS_NAME='B1'";

class FaultSwitches : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        site.Register({{"EmuFaults", site.MakeSmallDatabase("faults.db"), ""}});
    }
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }

    // The control connection opens first and clears leftover fault rows before tested_ connects,
    // so a refuse_connect row left by an earlier failed test cannot refuse tested_'s own open.
    void SetUp() override {
        control_.Open("DSN=EmuFaults");
        Control("DELETE FROM EMULATOR_FAULTS");
        tested_.Open("DSN=EmuFaults");
    }
    // Clears faults that were armed but never used, such as a MATCH row whose text never ran, so
    // they cannot leak into the next test; control_ is still open here because members outlive
    // TearDown.
    void TearDown() override { Control("DELETE FROM EMULATOR_FAULTS"); }

    // ASSERT_TRUE inside this void helper returns only from the helper, so the calling test goes
    // on after a failed control statement; SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO.
    void Control(const std::string& sql) {
        OdbcStatement statement(control_);
        ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(sql))) << sql << ": " << statement.Diagnostic();
    }

    OdbcConnection control_;
    OdbcConnection tested_;
};

// Takes the SQLSTATE part of the "STATE message" text from FirstDiagnostic; an empty diagnostic
// yields an empty state, which fails the comparisons below.
std::string State(const std::string& diagnostic) { return diagnostic.substr(0, 5); }

// The fault carries its own SQLSTATE and message, yields exactly one diagnostic record, and fires
// once: the same query run again returns both manifest rows.
TEST_F(FaultSwitches, FailNextStatementOnceWithChosenStateAndText) {
    Control("INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE) VALUES ('fail_statement', '42000', 'Parameter table locked')");
    OdbcStatement statement(tested_);
    EXPECT_EQ(statement.ExecDirect(kManifest), SQL_ERROR);
    const auto records = ReadDiagnostics(SQL_HANDLE_STMT, statement.Handle());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "42000");
    EXPECT_NE(records[0].message.find("Parameter table locked"), std::string::npos);
    EXPECT_EQ(statement.Query(kManifest).size(), 2u);
}

// kManifest lacks the text AG_D_DATA and runs with the fault still armed; kDiscrete contains it
// and fails with HY000 because no SQLSTATE was given; the third call shows the fault was used up.
TEST_F(FaultSwitches, MatchLimitsAFaultToSomeStatements) {
    Control("INSERT INTO EMULATOR_FAULTS (KIND, MATCH) VALUES ('fail_statement', 'AG_D_DATA')");
    OdbcStatement statement(tested_);
    EXPECT_EQ(statement.Query(kManifest).size(), 2u);  // does not match: runs, fault stays armed
    EXPECT_EQ(statement.ExecDirect(kDiscrete), SQL_ERROR);
    EXPECT_EQ(State(statement.Diagnostic()), "HY000");
    EXPECT_EQ(statement.Query(kDiscrete), (std::vector<Row>{{"Ann"}}));
}

// Execution succeeds and only the first SQLFetch fails; Query afterwards re-executes, because
// ExecDirect closes the cursor first, and gets both rows, so the fault fired once.
TEST_F(FaultSwitches, FailNextFetch) {
    Control("INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE) VALUES ('fail_fetch', '08S01', 'Link lost in fetch')");
    OdbcStatement statement(tested_);
    ASSERT_EQ(statement.ExecDirect(kManifest), SQL_SUCCESS);  // execution is not affected
    EXPECT_EQ(SQLFetch(statement.Handle()), SQL_ERROR);
    EXPECT_EQ(statement.Diagnostic().substr(0, 5), "08S01");
    EXPECT_NE(statement.Diagnostic().find("Link lost in fetch"), std::string::npos);
    EXPECT_EQ(statement.Query(kManifest).size(), 2u);
}

// One row is already fetched when a second statement on the same connection arms the fault, so a
// row inserted in the middle of a result still takes effect on the open cursor.
TEST_F(FaultSwitches, FetchFaultSetOnTheSameConnectionMidResult) {
    OdbcStatement reading(tested_);
    ASSERT_EQ(reading.ExecDirect(kManifest), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(reading.Handle()), SQL_SUCCESS);
    OdbcStatement setting(tested_);
    ASSERT_TRUE(SQL_SUCCEEDED(setting.ExecDirect("INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('fail_fetch')")))
        << setting.Diagnostic();
    EXPECT_EQ(SQLFetch(reading.Handle()), SQL_ERROR);
    EXPECT_EQ(State(reading.Diagnostic()), "HY000");
}

// The drop is sticky: both executions fail with 08S01, the connection reports itself dead, and
// even allocating a new statement fails, with the error then on the connection handle; only a
// reconnect on the same handle recovers.
TEST_F(FaultSwitches, DroppedConnectionFailsEveryCallUntilReconnect) {
    Control("INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('drop_connection')");
    {
        OdbcStatement statement(tested_);
        EXPECT_EQ(statement.ExecDirect(kManifest), SQL_ERROR);
        EXPECT_EQ(State(statement.Diagnostic()), "08S01");
        EXPECT_EQ(statement.ExecDirect(kManifest), SQL_ERROR);
        EXPECT_EQ(State(statement.Diagnostic()), "08S01");
    }
    // Starts as SQL_CD_FALSE so that if SQLGetConnectAttr fails and writes nothing, the
    // expectation below fails instead of reading an unset value.
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLGetConnectAttr(tested_.Handle(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    EXPECT_EQ(dead, static_cast<SQLUINTEGER>(SQL_CD_TRUE));
    SQLHSTMT another = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, tested_.Handle(), &another), SQL_ERROR);
    EXPECT_EQ(State(tested_.Diagnostic()), "08S01");
    // Other connections are not affected.
    OdbcStatement other(control_);
    EXPECT_EQ(other.Query(kManifest).size(), 2u);

    // connected_ is still true from SetUp's Open, so Close really disconnects before the same dbc
    // handle connects again.
    tested_.Close();
    tested_.Open("DSN=EmuFaults");
    OdbcStatement statement(tested_);
    EXPECT_EQ(statement.Query(kManifest).size(), 2u);
}

// Armed on the same connection while a result is pending: the pending fetch and the statement that
// armed the fault both fail with 08S01 afterwards.
TEST_F(FaultSwitches, DropDuringFetch) {
    OdbcStatement statement(tested_);
    ASSERT_EQ(statement.ExecDirect(kManifest), SQL_SUCCESS);
    OdbcStatement setting(tested_);
    ASSERT_TRUE(SQL_SUCCEEDED(setting.ExecDirect("INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('drop_connection')")));
    EXPECT_EQ(SQLFetch(statement.Handle()), SQL_ERROR);
    EXPECT_EQ(State(statement.Diagnostic()), "08S01");
    EXPECT_EQ(setting.ExecDirect(kManifest), SQL_ERROR);
    EXPECT_EQ(State(setting.Diagnostic()), "08S01");
}

// With SQLSTATE left NULL the refusal reports 08001 and still carries the chosen message; two
// attempts show that it persists until the row is deleted, unlike fail_statement.
TEST_F(FaultSwitches, RefusedConnectsUntilTheRowIsDeleted) {
    Control("INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE) VALUES ('refuse_connect', NULL, 'Server is in maintenance')");
    for (int attempt = 0; attempt < 2; ++attempt) {
        OdbcConnection refused;
        EXPECT_EQ(refused.Connect("DSN=EmuFaults"), SQL_ERROR);
        EXPECT_EQ(State(refused.Diagnostic()), "08001");
        EXPECT_NE(refused.Diagnostic().find("Server is in maintenance"), std::string::npos);
    }
    // The open connection keeps working.
    OdbcStatement statement(tested_);
    EXPECT_EQ(statement.Query(kManifest).size(), 2u);
    Control("DELETE FROM EMULATOR_FAULTS WHERE KIND='refuse_connect'");
    OdbcConnection accepted;
    accepted.Open("DSN=EmuFaults");
}

TEST_F(FaultSwitches, DelayedStatementWithinAndBeyondItsTimeout) {
    OdbcStatement statement(tested_);
    // The query timeout value travels in the pointer argument itself and is one second.
    SQLSetStmtAttr(statement.Handle(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);

    // 300 ms is within the one-second timeout: rows arrive, and the call took at least the delay.
    Control("INSERT INTO EMULATOR_FAULTS (KIND, DELAY_MS) VALUES ('delay_statement', 300)");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(statement.Query(kManifest).size(), 2u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // 30000 ms is beyond the timeout: the call fails with HYT00 after roughly the one second (900
    // ms allows slack) and well before the full delay, bounded here by 10 s.
    Control("INSERT INTO EMULATOR_FAULTS (KIND, DELAY_MS) VALUES ('delay_statement', 30000)");
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(statement.ExecDirect(kManifest), SQL_ERROR);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(State(statement.Diagnostic()), "HYT00");
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(FaultSwitches, RefusedAttributeUntilTheRowIsDeleted) {
    // MATCH names the attribute; the refusal repeats on each try, other attributes are accepted,
    // and deleting the row lifts it for the same statement handle.
    Control("INSERT INTO EMULATOR_FAULTS (KIND, MATCH) VALUES ('refuse_attribute', 'SQL_ATTR_ROW_ARRAY_SIZE')");
    OdbcStatement statement(tested_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(SQLSetStmtAttr(statement.Handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(8), 0),
                  SQL_ERROR);
        EXPECT_EQ(State(statement.Diagnostic()), "HYC00");
    }
    // Other attributes are taken.
    EXPECT_EQ(SQLSetStmtAttr(statement.Handle(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0),
              SQL_SUCCESS);
    Control("DELETE FROM EMULATOR_FAULTS WHERE KIND='refuse_attribute'");
    EXPECT_EQ(SQLSetStmtAttr(statement.Handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(8), 0),
              SQL_SUCCESS);
}

// The disconnect is refused only while a transaction is held: right after connecting it succeeds,
// and after a query it fails with 25000 until SQLEndTran rolls back.
TEST_F(FaultSwitches, DisconnectRefusedWhileATransactionIsHeld) {
    Control("INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('fail_disconnect')");
    OdbcConnection connection;
    connection.Open("DSN=EmuFaults");
    // Nothing run yet: nothing held.
    EXPECT_EQ(SQLDisconnect(connection.Handle()), SQL_SUCCESS);
    // The raw SQLDisconnect above left connected_ true; Open sets it again anyway after connecting
    // the same handle.
    connection.Open("DSN=EmuFaults");
    {
        OdbcStatement statement(connection);
        EXPECT_EQ(statement.Query(kManifest).size(), 2u);
    }
    // The statement is freed at the end of the block above, so what blocks the disconnect is the
    // transaction, not an open statement.
    EXPECT_EQ(SQLDisconnect(connection.Handle()), SQL_ERROR);
    EXPECT_EQ(connection.Diagnostic().substr(0, 5), "25000");
    // Still connected: the driver manager will not free the handle.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, connection.Handle()), SQL_ERROR);
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(connection.Handle()), SQL_SUCCESS);
}

TEST_F(FaultSwitches, ConnectsWithoutNoPromptRefusedWhenAsked) {
    // Calls SQLDriverConnect directly to choose the completion mode; the text is a local writable
    // array because the call takes a non-const SQLCHAR pointer.
    auto connect = [](OdbcConnection& connection, SQLUSMALLINT completion) {
        SQLCHAR text[] = "DSN=EmuFaults";
        return SQLDriverConnect(connection.Handle(), nullptr, text, SQL_NTS, nullptr, 0, nullptr, completion);
    };
    OdbcConnection lenient;
    EXPECT_TRUE(SQL_SUCCEEDED(connect(lenient, SQL_DRIVER_COMPLETE)));
    SQLDisconnect(lenient.Handle());

    Control("INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('require_noprompt')");
    OdbcConnection strict;
    // With require_noprompt armed, SQL_DRIVER_COMPLETE is refused with IM008, while the same
    // handle then connects with SQL_DRIVER_NOPROMPT.
    EXPECT_EQ(connect(strict, SQL_DRIVER_COMPLETE), SQL_ERROR);
    EXPECT_EQ(State(strict.Diagnostic()), "IM008");
    EXPECT_EQ(connect(strict, SQL_DRIVER_NOPROMPT), SQL_SUCCESS);
    SQLDisconnect(strict.Handle());
}

TEST_F(FaultSwitches, NoTotalForTextsThatDoNotFit) {
    Control("INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('no_total')");
    OdbcStatement statement(tested_);
    ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(kDiscrete)));  // 'Ann'
    ASSERT_EQ(SQLFetch(statement.Handle()), SQL_SUCCESS);
    // Three bytes hold two characters plus the NUL, so 'Ann' cannot fit: the first call truncates
    // to "An" and reports SQL_NO_TOTAL instead of the full length 3.
    char piece[3];
    SQLLEN indicator = 0;
    EXPECT_EQ(SQLGetData(statement.Handle(), 1, SQL_C_CHAR, piece, sizeof piece, &indicator), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(indicator, SQL_NO_TOTAL);
    EXPECT_STREQ(piece, "An");
    // The continuation call returns the remaining "n" with its real length 1 and plain
    // SQL_SUCCESS.
    EXPECT_EQ(SQLGetData(statement.Handle(), 1, SQL_C_CHAR, piece, sizeof piece, &indicator), SQL_SUCCESS);
    EXPECT_EQ(indicator, 1);
    EXPECT_STREQ(piece, "n");
}

TEST_F(FaultSwitches, DecimalValueColumns) {
    const char* const values = "SELECT TIME, NUMBER_VALUE, N_PARAM('T1'), TEXT_VALUE FROM AG_C_DATA WHERE "
                               "AG_PATH='P1' AND PARAMETER='T1' AND TIME='2024-03-01 08:01:00'";
    auto types = [&]() {
        OdbcStatement statement(tested_);
        EXPECT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(values))) << statement.Diagnostic();
        std::vector<SQLSMALLINT> described;
        for (SQLUSMALLINT c = 1; c <= 4; ++c) {
            SQLSMALLINT type = 0;
            SQLDescribeCol(statement.Handle(), c, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
            described.push_back(type);
        }
        return described;
    };
    // Without the switch, the numeric value column and N_PARAM are described as SQL_DOUBLE; the
    // timestamp and text columns never change.
    EXPECT_EQ(types(), (std::vector<SQLSMALLINT>{SQL_TYPE_TIMESTAMP, SQL_DOUBLE, SQL_DOUBLE, SQL_VARCHAR}));
    Control("INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('decimal_values')");
    EXPECT_EQ(types(), (std::vector<SQLSMALLINT>{SQL_TYPE_TIMESTAMP, SQL_DECIMAL, SQL_DECIMAL, SQL_VARCHAR}));
    // The fault row's MESSAGE selects NUMERIC instead of DECIMAL for the same two columns.
    Control("UPDATE EMULATOR_FAULTS SET MESSAGE='NUMERIC'");
    EXPECT_EQ(types(), (std::vector<SQLSMALLINT>{SQL_TYPE_TIMESTAMP, SQL_NUMERIC, SQL_NUMERIC, SQL_VARCHAR}));
    OdbcStatement statement(tested_);
    // Whatever type is described, the value column still reads as the text "2.5" through
    // SQL_C_CHAR.
    EXPECT_EQ(statement.Query(values)[0][1], Field("2.5"));
}

}  // namespace
}  // namespace emulator_test
