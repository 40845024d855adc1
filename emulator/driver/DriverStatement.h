// One ODBC statement: the rewritten SQLite statement, its result columns,
// bound columns and parameters, and the cursor over its rows.
#pragma once

#include "../sqlite/SqliteDatabase.h"
#include "DialectRewriter.h"
#include "HandleObject.h"
#include "OdbcError.h"
#include "SqlColumnType.h"
#include "ValueConverter.h"

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

namespace verdanta_emulator {

class DriverConnection;
class QueryDeadline;

struct ResultColumn {
    std::string name;
    std::string tableName;
    SqlColumnType type;
    bool typeKnown = false;  // from a declared type or the rewrite, not guessed from a value
};

struct ColumnBinding {
    SQLSMALLINT cType = 0;
    SQLPOINTER target = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
};

struct ParameterBinding {
    SQLSMALLINT cType = 0;
    SQLSMALLINT sqlType = 0;
    SQLPOINTER value = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
};

class DriverStatement : public HandleObject {
public:
    explicit DriverStatement(DriverConnection& connection) : connection_(connection) {}
    HandleKind Kind() const noexcept override { return HandleKind::Statement; }

    DriverConnection& Connection() const noexcept { return connection_; }

    void Prepare(const std::string& text);
    void Execute();
    void ExecDirect(const std::string& text) {
        Prepare(text);
        Execute();
    }
    SQLRETURN Fetch();
    SQLRETURN GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                      SQLLEN* indicator);
    void CloseCursor();
    void Cancel();

    void BindColumn(SQLUSMALLINT column, const ColumnBinding& binding);
    void UnbindColumns() { bindings_.clear(); }
    void BindParameter(SQLUSMALLINT number, const ParameterBinding& binding);
    void ResetParameters() { parameters_.clear(); }

    SQLSMALLINT ColumnCount() const;
    const ResultColumn& Column(SQLUSMALLINT number) const;  // 1-based; raises 07009
    SQLSMALLINT ParameterCount() const;
    SQLLEN RowCount() const noexcept { return rowCount_; }
    bool Prepared() const noexcept { return stmt_ != nullptr; }
    const std::string& NativeText() const noexcept { return nativeText_; }

    // Statement attributes.
    SQLULEN queryTimeout = 0;
    SQLULEN rowArraySize = 1;
    SQLULEN rowBindType = SQL_BIND_BY_COLUMN;
    SQLULEN* rowsFetched = nullptr;
    SQLUSMALLINT* rowStatus = nullptr;
    SQLULEN* bindOffset = nullptr;
    SQLULEN cursorType = SQL_CURSOR_FORWARD_ONLY;
    SQLULEN concurrency = SQL_CONCUR_READ_ONLY;

private:
    void CheckUsable() const;
    void PrepareReplay(const std::string& text);  // DriverStatementReplay.cpp
    void BindParametersToSqlite();
    void DescribeColumns();
    void RefineGuessedTypes();
    bool NextRow(QueryDeadline& deadline);
    [[noreturn]] void RaiseSqliteError(int rc, const QueryDeadline* deadline) const;
    void CheckFetchFaults();
    void* BoundAddress(void* base, SQLLEN elementSize, SQLULEN row) const;

    DriverConnection& connection_;
    std::string text_;        // as received
    std::string nativeText_;  // as run by SQLite
    std::vector<ColumnHint> hints_;
    SqliteStatement stmt_;
    std::vector<ResultColumn> columns_;
    std::vector<ColumnBinding> bindings_;  // index 0 unused (bookmark column)
    std::vector<ParameterBinding> parameters_;
    std::vector<ConversionProgress> progress_;
    bool executed_ = false;
    bool pendingRow_ = false;  // the first row, stepped by Execute, not yet fetched
    bool exhausted_ = false;
    bool onRow_ = false;       // SQLGetData has a current row
    bool noTotal_ = false;     // the no_total switch, as the statement was executed
    SQLLEN rowCount_ = -1;
    std::optional<OdbcError> replayFetchFailure_;  // a replayed failure after the rows
};

}  // namespace verdanta_emulator
