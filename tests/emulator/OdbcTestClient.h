// A small ODBC client for the emulator tests: RAII handles over the driver
// manager (libodbc), diagnostics as records, rows as optional texts.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

namespace emulator_test {

struct DiagRecord {
    std::string state;
    std::string message;
};

std::vector<DiagRecord> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle);
// "STATE message" of the first record, or "" when there is none.
std::string FirstDiagnostic(SQLSMALLINT type, SQLHANDLE handle);

using Field = std::optional<std::string>;
using Row = std::vector<Field>;

class OdbcStatement;

class OdbcConnection {
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // SQLDriverConnect with the given string; returns the ODBC return code.
    SQLRETURN Connect(const std::string& connectionString);
    // As Connect, but fails the current test with the diagnostics.
    void Open(const std::string& connectionString);
    void Close();

    SQLHDBC Handle() const { return dbc_; }
    std::string Diagnostic() const { return FirstDiagnostic(SQL_HANDLE_DBC, dbc_); }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

class OdbcStatement {
public:
    explicit OdbcStatement(const OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    SQLHSTMT Handle() const { return stmt_; }
    SQLRETURN ExecDirect(const std::string& sql);
    std::string Diagnostic() const { return FirstDiagnostic(SQL_HANDLE_STMT, stmt_); }

    // Every remaining row, each field read with SQLGetData as SQL_C_CHAR in
    // small pieces (so long values exercise truncation and continuation).
    std::vector<Row> FetchAll();
    // Executes and fetches; fails the current test when execution fails.
    std::vector<Row> Query(const std::string& sql);

private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

}  // namespace emulator_test
