#include "database/Database.h"

#include <vector>

#include "database/DatabaseError.h"

namespace tessel {

Database::Database() : environment_(SQL_HANDLE_ENV, SQL_NULL_HANDLE)
{
    CheckOdbc(SQLSetEnvAttr(environment_.Get(), SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(SQL_OV_ODBC3)), 0),
              environment_, "SQLSetEnvAttr");
}

Database::~Database()
{
    Close();
}

bool Database::Open(const std::string& connectionString)
{
    if (IsOpen()) {
        return true;
    }
    OdbcHandle connection(SQL_HANDLE_DBC, environment_.Get());
    // The driver manager may write the completed string back; it is not used.
    std::vector<SQLCHAR> text(connectionString.begin(), connectionString.end());
    text.push_back('\0');
    SQLCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN result =
        SQLDriverConnect(connection.Get(), nullptr, text.data(), static_cast<SQLSMALLINT>(connectionString.size()),
                         completed, static_cast<SQLSMALLINT>(sizeof completed), &completedLength,
                         SQL_DRIVER_NOPROMPT);
    CheckOdbc(result, connection, "SQLDriverConnect");
    if (result == SQL_NO_DATA) {
        return false;
    }
    connection_ = std::move(connection);
    return true;
}

void Database::Close() noexcept
{
    if (connection_) {
        SQLDisconnect(connection_.Get());
        connection_.Reset();
    }
}

OdbcHandle Database::NewStatement()
{
    if (!IsOpen()) {
        throw DatabaseError("Statement", {{"08003", 0, "The connection is not open."}});
    }
    OdbcHandle statement(SQL_HANDLE_STMT, connection_.Get());
    CheckOdbc(SQLSetStmtAttr(statement.Get(), SQL_ATTR_QUERY_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_)), 0),
              statement, "SQLSetStmtAttr(SQL_ATTR_QUERY_TIMEOUT)");
    return statement;
}

}  // namespace tessel
