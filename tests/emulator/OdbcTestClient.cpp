/*
 * Thin RAII wrappers over the ODBC driver manager for the tests. OdbcConnection allocates its
 * environment and dbc in its constructor and frees them in its destructor, disconnecting first if
 * Connect succeeded. OdbcStatement allocates a statement on a connection's dbc, so it must be
 * destroyed before that connection frees the dbc. Results come back as text fields read in small
 * SQLGetData pieces, and errors as diagnostic records.
 */
#include "OdbcTestClient.h"

#include <gtest/gtest.h>

namespace emulator_test {

// Reads record numbers from 1 upward until SQLGetDiagRec stops succeeding past the last record;
// the state buffer holds five characters plus NUL, and longer messages are cut at 1023 bytes but
// still kept.
std::vector<DiagRecord> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<DiagRecord> records;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {0};
        SQLCHAR message[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
        if (!SQL_SUCCEEDED(rc)) break;
        records.push_back({reinterpret_cast<char*>(state), reinterpret_cast<char*>(message)});
    }
    return records;
}

std::string FirstDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    const auto records = ReadDiagnostics(type, handle);
    return records.empty() ? std::string() : records[0].state + " " + records[0].message;
}

OdbcConnection::OdbcConnection() {
    // Return codes are not checked; the ODBC version must be set on the environment before a dbc
    // can be allocated from it.
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
}

OdbcConnection::~OdbcConnection() {
    Close();
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

// The completed connection string written to out is discarded; connected_ records success so that
// Close knows whether a disconnect is needed.
SQLRETURN OdbcConnection::Connect(const std::string& connectionString) {
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())),
                                          SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    connected_ = SQL_SUCCEEDED(rc);
    return rc;
}

void OdbcConnection::Open(const std::string& connectionString) {
    // ASSERT_TRUE in this void function returns only from Open; the calling test continues unless
    // it checks for fatal failures.
    ASSERT_TRUE(SQL_SUCCEEDED(Connect(connectionString))) << connectionString << ": " << Diagnostic();
}

void OdbcConnection::Close() {
    // Safe to call repeatedly: after the first call connected_ is false and nothing more is done.
    if (connected_) SQLDisconnect(dbc_);
    connected_ = false;
}

OdbcStatement::OdbcStatement(const OdbcConnection& connection) {
    SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &stmt_);
}

OdbcStatement::~OdbcStatement() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

SQLRETURN OdbcStatement::ExecDirect(const std::string& sql) {
    // Closes any open cursor so the same statement can run again; the error when none is open is
    // ignored.
    SQLFreeStmt(stmt_, SQL_CLOSE);
    return SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
}

std::vector<Row> OdbcStatement::FetchAll() {
    std::vector<Row> rows;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt_, &columns);
    while (true) {
        const SQLRETURN rc = SQLFetch(stmt_);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
            ADD_FAILURE() << "SQLFetch: " << Diagnostic();
            break;
        }
        Row row;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
            std::string value;
            bool isNull = false;
            // Eight bytes hold seven characters plus NUL, so "2024-03-01 08:02:00" (19 characters)
            // arrives as 7, 7 and 5 characters, with SQL_SUCCESS_WITH_INFO on the first two calls.
            char piece[8];
            while (true) {
                SQLLEN indicator = 0;
                const SQLRETURN got = SQLGetData(stmt_, c, SQL_C_CHAR, piece, sizeof piece, &indicator);
                if (got == SQL_NO_DATA) break;
                if (!SQL_SUCCEEDED(got)) {
                    ADD_FAILURE() << "SQLGetData: " << Diagnostic();
                    break;
                }
                // A NULL becomes an empty Field, which differs from an empty string read as
                // Field("").
                if (indicator == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // Appends up to the NUL that SQLGetData writes, so a truncated piece adds exactly
                // its seven characters.
                value += piece;
                // SQL_SUCCESS means this piece finished the value; only SQL_SUCCESS_WITH_INFO asks
                // for another call.
                if (got == SQL_SUCCESS) break;
            }
            row.push_back(isNull ? Field() : Field(value));
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<Row> OdbcStatement::Query(const std::string& sql) {
    const SQLRETURN rc = ExecDirect(sql);
    // A failed execution records a test failure and yields no rows, so the caller's row count
    // check fails as well.
    if (!SQL_SUCCEEDED(rc)) {
        ADD_FAILURE() << sql << "\n" << Diagnostic();
        return {};
    }
    return FetchAll();
}

}  // namespace emulator_test
