#include "database/Database.h"

#include <boost/format.hpp>

#include <mutex>
#include <vector>

#include "database/DatabaseError.h"
#include "database/OdbcText.h"
#include "logging/Logger.h"

namespace tessel {

namespace {

// Per attribute, the warning: %1% is the driver's error text, %2% the value
// that was asked for.
const char* const kRefusalPatterns[] = {
    "Database::NewStatement: The driver refused the query time-out of %2% s (SQL_ATTR_QUERY_TIMEOUT): %1%. "
    "Statements of this connection run without a time-out.",
    "RecordSet::BindColumns: The driver refused the row array size of %2% rows (SQL_ATTR_ROW_ARRAY_SIZE): %1%. "
    "Rows of this connection are fetched one at a time.",
    "RecordSet::BindColumns: The driver refused the rows-fetched pointer (SQL_ATTR_ROWS_FETCHED_PTR): %1%. "
    "Rows of this connection are fetched one at a time.",
    "RecordSet::BindColumns: The driver refused the row status array (SQL_ATTR_ROW_STATUS_PTR): %1%. "
    "Rows of this connection are fetched one at a time.",
};

// unixODBC's driver manager copies the path of its settings into a static
// buffer while it makes an environment, so hosts that open connections from
// several threads make their environments one at a time.
OdbcHandle NewEnvironment()
{
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    return OdbcHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
}

}  // namespace

Database::Database() : environment_(NewEnvironment())
{
    idleStatements_.reserve(kIdleStatements);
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
    const SQLRETURN result = DriverConnectText(connection.Get(), connectionString);
    CheckOdbc(result, connection, "SQLDriverConnect");
    if (result == SQL_NO_DATA) {
        return false;
    }
    connection_ = std::move(connection);
    refused_.fill(false);
    ++openCount_;
    return true;
}

void Database::Close() noexcept
{
    if (!connection_) {
        return;
    }
    // Statement handles go before their connection; the open ends here for
    // those still lent out too.
    idleStatements_.clear();
    ++openCount_;
    if (!Succeeded(SQLDisconnect(connection_.Get()))) {
        // The driver manager frees no handle that is still connected. A
        // driver refuses to disconnect while it holds a transaction open
        // (25000): end it, then disconnect again.
        SQLEndTran(SQL_HANDLE_DBC, connection_.Get(), SQL_ROLLBACK);
        const SQLRETURN again = SQLDisconnect(connection_.Get());
        if (!Succeeded(again) && logger_ != nullptr) {
            try {
                logger_->Log(LogLevel::Warning,
                             (boost::format("Database::Close: The driver refused to disconnect: %1%") %
                              DatabaseError("SQLDisconnect", ReadDiagnostics(SQL_HANDLE_DBC, connection_.Get()))
                                  .ErrorText())
                                 .str());
            } catch (...) {
                // Closing goes on without the entry.
            }
        }
    }
    connection_.Reset();
}

OdbcHandle Database::NewStatement()
{
    if (!IsOpen()) {
        throw DatabaseError("Statement", {{"08003", 0, "The connection is not open."}});
    }
    if (!idleStatements_.empty()) {
        OdbcHandle statement = std::move(idleStatements_.back());
        idleStatements_.pop_back();
        return statement;
    }
    OdbcHandle statement(SQL_HANDLE_STMT, connection_.Get());
    if (Accepts(StatementAttribute::QueryTimeout)) {
        try {
            CheckOdbc(SQLSetStmtAttr(statement.Get(), SQL_ATTR_QUERY_TIMEOUT,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_)), 0),
                      statement, "SQLSetStmtAttr(SQL_ATTR_QUERY_TIMEOUT)");
        } catch (const DatabaseError& error) {
            NoteRefusal(StatementAttribute::QueryTimeout, queryTimeout_, error);
        }
    }
    return statement;
}

void Database::ReturnStatement(OdbcHandle statement, std::uint64_t openCount) noexcept
{
    if (!statement || openCount != openCount_ || !IsOpen() || idleStatements_.size() >= kIdleStatements) {
        return;
    }
    if (Succeeded(SQLFreeStmt(statement.Get(), SQL_CLOSE))) {
        idleStatements_.push_back(std::move(statement));  // room was reserved
    }
}

void Database::NoteRefusal(StatementAttribute attribute, std::uint64_t value, const DatabaseError& error)
{
    const std::size_t index = Index(attribute);
    refused_[index] = true;
    if (warned_[index] || logger_ == nullptr) {
        return;
    }
    warned_[index] = true;
    boost::format message(kRefusalPatterns[index]);
    message.exceptions(boost::io::all_error_bits ^ boost::io::too_many_args_bit);
    logger_->Log(LogLevel::Warning, (message % error.ErrorText() % value).str());
}

}  // namespace tessel
