/*
 * Runs SQL statement texts over one ODBC connection and counts the rows they return, fetching each
 * result in blocks into bound column arrays that are never read. The constructor allocates the
 * environment and connection handles and connects by data source name, and the destructor releases
 * them in reverse. Run gives each text its own statement handle, executes it directly and passes
 * it to FetchAll. FetchAll describes each column, picks a C type and buffer for it, binds the
 * buffers and adds up the driver's rows-fetched counter. Any failing call throws OdbcFailure
 * carrying the driver's diagnostic records.
 */
#include "BareOdbc.h"

#include <memory>

namespace scale_bench {

namespace {

// Rows per SQLFetch call. A 1000-row result takes four fetches of 256, 256, 256 and 232 rows, and
// a fifth that returns SQL_NO_DATA.
constexpr SQLULEN kBlockRows = 256;
// Bytes per text value, including the terminating null the driver writes. Longer texts come back
// truncated with SQL_SUCCESS_WITH_INFO, which Check accepts.
constexpr SQLLEN kTextBytes = 256;

// Reads records 1, 2, … until SQLGetDiagRec stops succeeding and joins them as "STATE message; ".
// With no records it returns an empty string.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string text;
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1; SQL_SUCCEEDED(SQLGetDiagRec(type, handle, record, state, &native, message,
                                                             sizeof message, &length));
         ++record) {
        text += std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message) + "; ";
    }
    return text;
}

// SQL_SUCCESS and SQL_SUCCESS_WITH_INFO pass; any other result throws. The type and handle must be
// those the failed call reports on, or the diagnostics come out empty.
void Check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle, const std::string& what)
{
    if (!SQL_SUCCEEDED(result)) {
        throw OdbcFailure(what + ": " + Diagnostics(type, handle));
    }
}

// Lets unique_ptr free a statement handle when a Run iteration ends, including when Check throws.
struct StatementFree {
    void operator()(void* statement) const noexcept { SQLFreeHandle(SQL_HANDLE_STMT, statement); }
};

// One bound column: kBlockRows values and their indicators.
struct BoundColumn {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLLEN width = 0;
    // Holds kBlockRows slots of width bytes laid end to end, which is the column-wise layout
    // SQLBindCol expects; each indicator receives a row's length or SQL_NULL_DATA.
    std::vector<unsigned char> values;
    std::vector<SQLLEN> indicators;
};

// For example, SQL_INTEGER becomes an 8-byte double with a 2048-byte buffer (8 × 256), and an
// unlisted type such as SQL_VARCHAR becomes 256-byte text with a 65536-byte buffer.
BoundColumn ColumnFor(SQLSMALLINT sqlType)
{
    BoundColumn column;
    switch (sqlType) {
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        column.cType = SQL_C_TYPE_TIMESTAMP;
        column.width = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        column.cType = SQL_C_DOUBLE;
        column.width = sizeof(double);
        break;
    default:
        column.cType = SQL_C_CHAR;
        column.width = kTextBytes;
        break;
    }
    column.values.resize(static_cast<std::size_t>(column.width) * kBlockRows);
    column.indicators.resize(kBlockRows);
    return column;
}

}  // namespace

// The ODBC 3 version attribute is set on the environment before a connection handle is allocated
// from it.
BareOdbc::BareOdbc(const std::string& dsn)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
        throw OdbcFailure("SQLAllocHandle(ENV) failed");
    }
    SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_), SQL_HANDLE_ENV, environment_, "SQLAllocHandle");
    // The connection string holds only the DSN. SQL_DRIVER_NOPROMPT makes missing information fail
    // rather than prompt.
    std::string text = "DSN=" + dsn + ";";
    Check(SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                           nullptr, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, connection_, "SQLDriverConnect " + dsn);
    // This is set only after the connect succeeds, so the destructor never disconnects an
    // unconnected handle.
    connected_ = true;
}

// Each handle is freed only if it was allocated, connection before environment.
BareOdbc::~BareOdbc()
{
    if (connected_) {
        SQLDisconnect(connection_);
    }
    if (connection_ != SQL_NULL_HDBC) {
        SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    }
    if (environment_ != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    }
}

// Statements run in order and the result is the sum of their rows. A throw abandons the remaining
// texts.
std::int64_t BareOdbc::Run(const std::vector<std::string>& statements)
{
    std::int64_t rows = 0;
    for (const std::string& text : statements) {
        SQLHSTMT raw = SQL_NULL_HSTMT;
        Check(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &raw), SQL_HANDLE_DBC, connection_, "SQLAllocHandle");
        const std::unique_ptr<void, StatementFree> statement(raw);
        Check(SQLExecDirect(raw, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS),
              SQL_HANDLE_STMT, raw, text);
        rows += FetchAll(raw);
    }
    return rows;
}

// Every result column is bound, then whole blocks are fetched until the driver reports no more
// data.
std::int64_t BareOdbc::FetchAll(SQLHSTMT statement)
{
    SQLSMALLINT count = 0;
    Check(SQLNumResultCols(statement, &count), SQL_HANDLE_STMT, statement, "SQLNumResultCols");
    std::vector<BoundColumn> columns;
    columns.reserve(static_cast<std::size_t>(count));
    // ODBC numbers columns from 1, and only the type from SQLDescribeCol is used.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        Check(SQLDescribeCol(statement, c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable),
              SQL_HANDLE_STMT, statement, "SQLDescribeCol");
        columns.push_back(ColumnFor(type));
    }
    // The driver writes this local on every SQLFetch, and the bound buffers also live in this
    // frame, so all fetching happens before FetchAll returns.
    SQLULEN fetched = 0;
    Check(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlockRows), 0),
          SQL_HANDLE_STMT, statement, "SQL_ATTR_ROW_ARRAY_SIZE");
    Check(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_HANDLE_STMT, statement,
          "SQL_ATTR_ROWS_FETCHED_PTR");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        BoundColumn& column = columns[c];
        // Columns are bound only after the vector is complete, so the buffer addresses handed over
        // stay in place during the fetches.
        Check(SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 1), column.cType, column.values.data(), column.width,
                         column.indicators.data()),
              SQL_HANDLE_STMT, statement, "SQLBindCol");
    }
    std::int64_t rows = 0;
    for (;;) {
        const SQLRETURN result = SQLFetch(statement);
        // SQL_NO_DATA is tested before Check because SQL_SUCCEEDED counts it as failure.
        if (result == SQL_NO_DATA) {
            break;
        }
        Check(result, SQL_HANDLE_STMT, statement, "SQLFetch");
        // This holds the rows in the current block, which is fewer than kBlockRows in the last
        // one.
        rows += static_cast<std::int64_t>(fetched);
    }
    return rows;
}

}  // namespace scale_bench
