/*
 * Runs one ODBC statement on the connection's SQLite database. Prepare rewrites the received
 * dialect, compiles exactly one statement and takes column types from the rewrite's hints or the
 * declared types. Execute applies the fault switches, binds the parameters and steps once, keeping
 * the first row pending so expression columns can take their type from its values. Fetch hands out
 * that pending row, then steps on, converting each bound column into the application's row arrays.
 * GetData reads the current row piecewise through a per-column progress record. Calls run Prepare,
 * BindParameter, Execute, Fetch, then GetData; CloseCursor returns the statement to its prepared
 * state.
 */
#include "DriverStatement.h"

#include "DriverConnection.h"
#include "OdbcError.h"
#include "QueryDeadline.h"
#include "ServerFunctions.h"

#include <sqlucode.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace verdanta_emulator {
namespace {

// Maps SQLite's message text to a state by substring: "no such table: X" gives 42S02, and any
// unmatched message gives 42000.
std::string SqlStateForPrepare(const std::string& message) {
    if (message.find("no such table") != std::string::npos) return "42S02";
    if (message.find("no such column") != std::string::npos) return "42S22";
    if (message.find("already exists") != std::string::npos) return "42S01";
    return "42000";
}


}  // namespace

void DriverStatement::CheckUsable() const { connection_.CheckAlive(); }

void DriverStatement::Prepare(const std::string& text) {
    // A replayed connection skips everything below; PrepareReplay handles the whole prepare.
    if (connection_.Replaying()) return PrepareReplay(text);
    CheckUsable();
    CloseCursor();
    // The old statement goes first, so a prepare that throws leaves Prepared() false rather than
    // the previous statement in place.
    stmt_.reset();
    columns_.clear();
    // The received text is traced before rewriting, so statements that fail to prepare are
    // recorded as well.
    connection_.Trace(text);
    RewrittenStatement rewritten = RewriteDialect(text);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection_.Db(), rewritten.sql.c_str(), static_cast<int>(rewritten.sql.size()),
                                      &raw, &tail);
    // Wrapped at once so the compiled statement is finalized on every error path below.
    SqliteStatement stmt(raw);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(connection_.Db());
        throw OdbcError(SqlStateForPrepare(message), "Syntax error or access violation: " + message);
    }
    // Text with no statement in it, such as whitespace only, prepares OK with a null statement.
    if (!stmt) throw OdbcError("42000", "Syntax error or access violation: empty statement");
    // Only semicolons and whitespace may follow the first statement: "SELECT 1; " passes, "SELECT
    // 1; SELECT 2" is rejected.
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ';' && !std::isspace(static_cast<unsigned char>(*p))) {
            throw OdbcError("42000", "Syntax error or access violation: one statement per call");
        }
    }
    // Members change only after every check has passed.
    text_ = text;
    nativeText_ = rewritten.sql;
    hints_ = std::move(rewritten.columns);
    stmt_ = std::move(stmt);
    DescribeColumns();
}

void DriverStatement::DescribeColumns() {
    const int count = sqlite3_column_count(stmt_.get());
    columns_.assign(static_cast<size_t>(count), ResultColumn{});
    for (int i = 0; i < count; ++i) {
        ResultColumn& column = columns_[static_cast<size_t>(i)];
        // The hint list may be shorter than the result; columns past its end have no hint.
        const ColumnHint* hint = static_cast<size_t>(i) < hints_.size() ? &hints_[static_cast<size_t>(i)] : nullptr;
        const char* name = sqlite3_column_name(stmt_.get(), i);
        // A hint's label wins only when it is non-empty; otherwise SQLite's name is used.
        column.name = hint && !hint->name.empty() ? hint->name : (name ? name : "");
        const char* table = sqlite3_column_table_name(stmt_.get(), i);
        column.tableName = table ? table : "";
        const char* declared = sqlite3_column_decltype(stmt_.get(), i);
        // Type priority: the rewrite's hint, then the declared type; columns with neither stay
        // unknown for RefineGuessedTypes.
        if (hint && hint->hasType) {
            column.type = SqlColumnType::Of(hint->sqlType);
            column.typeKnown = true;
        } else if (declared) {
            column.type = SqlColumnType::FromDeclared(declared);
            column.typeKnown = true;
        }
    }
}

void DriverStatement::RefineGuessedTypes() {
    // Expressions without a declared type take the type of their first value.
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].typeKnown) continue;
        // Decided once, from the first row that Execute stepped; with no row the NULL storage
        // class decides, and later rows never change it.
        columns_[i].type = SqlColumnType::FromStorageClass(pendingRow_ ? sqlite3_column_type(stmt_.get(), static_cast<int>(i))
                                                                       : SQLITE_NULL);
        columns_[i].typeKnown = true;
    }
}

void DriverStatement::Execute() {
    CheckUsable();
    if (!stmt_) throw OdbcError("HY010", "Function sequence error: no prepared statement");
    // Noted before any fault or failure, so even a failed execute counts as open work for
    // CheckDisconnect.
    connection_.NoteWork();
    CloseCursor();
    QueryDeadline deadline(connection_.Db(), queryTimeout);
    FaultSwitches& faults = connection_.Faults();
    // Re-read at every execution so switches changed since the last statement take effect.
    faults.Refresh();
    // Checked before the other switches; once marked dropped, every later CheckAlive raises 08S01.
    if (faults.Take("drop_connection", text_)) {
        connection_.MarkDropped();
        throw OdbcError("08S01", "Communication link failure");
    }
    if (auto fault = faults.Take("fail_statement", text_)) {
        throw OdbcError(fault->sqlState.empty() ? "HY000" : fault->sqlState,
                        fault->message.empty() ? "Statement failed" : fault->message);
    }
    if (auto fault = faults.Take("delay_statement", text_)) {
        // A delay the deadline cuts short is reported as a timeout instead.
        if (!deadline.Sleep(fault->delayMs)) throw OdbcError("HYT00", "Timeout expired");
    }
    // Captured now, so GetData reports SQL_NO_TOTAL as the switch stood at execution.
    noTotal_ = faults.Peek("no_total").has_value();
    // Only columns already typed as DOUBLE or FLOAT become precision 28, scale 6; message
    // "NUMERIC" picks SQL_NUMERIC and anything else SQL_DECIMAL. Columns typed afterwards by
    // RefineGuessedTypes are not affected.
    if (auto decimal = faults.Peek("decimal_values")) {
        // As servers whose numbers are exact: the value columns are decimal.
        const SQLSMALLINT type = decimal->message == "NUMERIC" ? SQL_NUMERIC : SQL_DECIMAL;
        for (ResultColumn& column : columns_) {
            if (column.typeKnown && (column.type.sqlType == SQL_DOUBLE || column.type.sqlType == SQL_FLOAT)) {
                column.type = SqlColumnType{type, 28, 6};
            }
        }
    }
    BindParametersToSqlite();
    // The first step happens here so that errors surface from Execute; a row is kept as
    // pendingRow_ for the first Fetch.
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) {
        pendingRow_ = true;
    } else if (rc == SQLITE_DONE) {
        exhausted_ = true;
    } else {
        RaiseSqliteError(rc, &deadline);
    }
    executed_ = true;
    // sqlite3_changes is meaningful only for statements without a result set; a result set reports
    // -1.
    rowCount_ = columns_.empty() ? static_cast<SQLLEN>(sqlite3_changes(connection_.Db())) : -1;
    // Runs after the step so the pending row's storage classes are available.
    RefineGuessedTypes();
}

void DriverStatement::RaiseSqliteError(int rc, const QueryDeadline* deadline) const {
    // The message is read before sqlite3_reset, which can replace it.
    const std::string message = sqlite3_errmsg(connection_.Db());
    sqlite3_reset(stmt_.get());
    // Masks extended codes to their primary code, so SQLITE_CONSTRAINT_UNIQUE is handled as
    // SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
    case SQLITE_INTERRUPT:
        // An interrupt caused by the expired deadline is a timeout; any other interrupt, such as
        // from Cancel, is HY008.
        if (deadline && deadline->Expired()) throw OdbcError("HYT00", "Timeout expired");
        throw OdbcError("HY008", "Operation canceled");
    case SQLITE_CONSTRAINT: throw OdbcError("23000", "Integrity constraint violation: " + message);
    case SQLITE_READONLY: throw OdbcError("HY000", "Database is read-only: " + message);
    default: {
        std::string sqlState;
        std::string text;
        // A message that ServerErrorOf recognises raises its own state and text instead of HY000.
        if (ServerErrorOf(message, sqlState, text)) throw OdbcError(sqlState, text);
        throw OdbcError("HY000", "General error: " + message);
    }
    }
}

void DriverStatement::BindParametersToSqlite() {
    sqlite3_stmt* stmt = stmt_.get();
    // Cleared first so values from an earlier execution cannot leak into this one.
    sqlite3_clear_bindings(stmt);
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        // Parameters are indexed from 1; a cType of 0 means the slot was never bound.
        if (static_cast<size_t>(i) >= parameters_.size() || parameters_[static_cast<size_t>(i)].cType == 0) {
            throw OdbcError("07002", "COUNT field incorrect: parameter " + std::to_string(i) + " is not bound");
        }
        const ParameterBinding& p = parameters_[static_cast<size_t>(i)];
        // A null indicator pointer means the value is null-terminated.
        const SQLLEN length = p.indicator ? *p.indicator : SQL_NTS;
        if (length == SQL_NULL_DATA || !p.value) {
            sqlite3_bind_null(stmt, i);
            continue;
        }
        const char* bytes = static_cast<const char*>(p.value);
        switch (p.cType) {
        case SQL_C_CHAR: {
            // A given length counts bytes; SQL_NTS measures up to the terminator.
            const size_t n = length == SQL_NTS ? std::strlen(bytes) : static_cast<size_t>(length);
            sqlite3_bind_text(stmt, i, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
            break;
        }
        case SQL_C_WCHAR: {
            const auto* units = static_cast<const char16_t*>(p.value);
            size_t n = 0;
            if (length == SQL_NTS) {
                while (units[n]) ++n;
            } else {
                // The length is in bytes, so it is halved into UTF-16 units: 10 bytes give 5
                // units.
                n = static_cast<size_t>(length) / 2;
            }
            const std::string text = Utf16ToUtf8(std::u16string(units, n));
            sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case SQL_C_BINARY:
            // A negative length binds an empty blob.
            sqlite3_bind_blob(stmt, i, bytes, static_cast<int>(length < 0 ? 0 : length), SQLITE_TRANSIENT);
            break;
        case SQL_C_SLONG:
        // memcpy reads the application's buffer without assuming it is aligned.
        case SQL_C_LONG: { SQLINTEGER v; std::memcpy(&v, bytes, sizeof v); sqlite3_bind_int64(stmt, i, v); break; }
        case SQL_C_ULONG: { SQLUINTEGER v; std::memcpy(&v, bytes, sizeof v); sqlite3_bind_int64(stmt, i, v); break; }
        case SQL_C_SSHORT:
        case SQL_C_SHORT: { SQLSMALLINT v; std::memcpy(&v, bytes, sizeof v); sqlite3_bind_int64(stmt, i, v); break; }
        case SQL_C_USHORT: { SQLUSMALLINT v; std::memcpy(&v, bytes, sizeof v); sqlite3_bind_int64(stmt, i, v); break; }
        case SQL_C_STINYINT:
        case SQL_C_TINYINT: { signed char v; std::memcpy(&v, bytes, 1); sqlite3_bind_int64(stmt, i, v); break; }
        case SQL_C_UTINYINT:
        case SQL_C_BIT: { unsigned char v; std::memcpy(&v, bytes, 1); sqlite3_bind_int64(stmt, i, v); break; }
        case SQL_C_SBIGINT: { SQLBIGINT v; std::memcpy(&v, bytes, sizeof v); sqlite3_bind_int64(stmt, i, v); break; }
        case SQL_C_DOUBLE: { double v; std::memcpy(&v, bytes, sizeof v); sqlite3_bind_double(stmt, i, v); break; }
        case SQL_C_FLOAT: { float v; std::memcpy(&v, bytes, sizeof v); sqlite3_bind_double(stmt, i, v); break; }
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts;
            std::memcpy(&ts, bytes, sizeof ts);
            char text[64];
            // Whole seconds only; the structure's fraction field is not written.
            std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month, ts.day, ts.hour,
                          ts.minute, ts.second);
            sqlite3_bind_text(stmt, i, text, -1, SQLITE_TRANSIENT);
            break;
        }
        // Any other C type is refused with HYC00.
        default: throw OdbcError("HYC00", "Optional feature not implemented: parameter C type " + std::to_string(p.cType));
        }
    }
}

bool DriverStatement::NextRow(QueryDeadline& deadline) {
    // The row Execute already stepped is handed out without stepping again.
    if (pendingRow_) {
        pendingRow_ = false;
        return true;
    }
    if (exhausted_) return false;
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        exhausted_ = true;
        // A recorded replay failure is raised only after all rows have been delivered.
        if (replayFetchFailure_) throw *replayFetchFailure_;
        return false;
    }
    // Marked exhausted before raising, so later calls return false without stepping a failed
    // statement.
    exhausted_ = true;
    RaiseSqliteError(rc, &deadline);
}

void DriverStatement::CheckFetchFaults() {
    FaultSwitches& faults = connection_.Faults();
    faults.RefreshIfChanged();
    // A dropped link takes precedence over fail_fetch.
    if (faults.Take("drop_connection", text_)) {
        connection_.MarkDropped();
        throw OdbcError("08S01", "Communication link failure");
    }
    if (auto fault = faults.Take("fail_fetch", text_)) {
        throw OdbcError(fault->sqlState.empty() ? "HY000" : fault->sqlState,
                        fault->message.empty() ? "Fetch failed" : fault->message);
    }
}

void* DriverStatement::BoundAddress(void* base, SQLLEN elementSize, SQLULEN row) const {
    if (!base) return nullptr;
    char* address = static_cast<char*>(base);
    if (bindOffset) address += *bindOffset;
    // Column-wise, the stride is the element size; row-wise, rowBindType is the row's size. With
    // rowBindType 24, row 2 lies 48 bytes past the base plus the bind offset.
    const SQLULEN stride = rowBindType == SQL_BIND_BY_COLUMN ? static_cast<SQLULEN>(elementSize) : rowBindType;
    return address + row * stride;
}

SQLRETURN DriverStatement::Fetch() {
    CheckUsable();
    // A cursor exists only after an execute that produced result columns.
    if (!executed_ || columns_.empty()) throw OdbcError("24000", "Invalid cursor state");
    // Faults are checked once per Fetch call, not once per row.
    CheckFetchFaults();
    QueryDeadline deadline(connection_.Db(), queryTimeout);
    // Cleared first, so GetData fails if this fetch finds no row or throws.
    onRow_ = false;
    // A row array size of 0 is treated as 1.
    const SQLULEN size = rowArraySize == 0 ? 1 : rowArraySize;
    SQLULEN fetched = 0;
    bool warnings = false;
    for (; fetched < size; ++fetched) {
        if (!NextRow(deadline)) break;
        SQLUSMALLINT status = SQL_ROW_SUCCESS;
        // bindings_ is indexed by column number; unbound slots and slots beyond the result are
        // skipped.
        for (size_t c = 1; c < bindings_.size(); ++c) {
            const ColumnBinding& b = bindings_[c];
            if (b.cType == 0 || c > columns_.size()) continue;
            // Each bound conversion starts from the beginning of the value, unlike GetData, which
            // continues through progress_.
            ConversionProgress fresh;
            const FieldValue value = FieldValue::Read(stmt_.get(), static_cast<int>(c - 1));
            auto* target = BoundAddress(b.target, b.bufferLength, fetched);
            auto* indicator = static_cast<SQLLEN*>(BoundAddress(b.indicator, sizeof(SQLLEN), fetched));
            try {
                const ConversionResult r =
                    ConvertField(value, columns_[c - 1].type, b.cType, target, b.bufferLength, indicator, fresh);
                if (r == ConversionResult::Truncated) {
                    // Diagnostic row numbers are 1-based, so block index 0 is row 1.
                    Diag().AddForRow("01004", "String data, right truncated", fetched + 1);
                    if (status == SQL_ROW_SUCCESS) status = SQL_ROW_SUCCESS_WITH_INFO;
                } else if (r == ConversionResult::FractionalTruncation) {
                    Diag().AddForRow("01S07", "Fractional truncation", fetched + 1);
                    if (status == SQL_ROW_SUCCESS) status = SQL_ROW_SUCCESS_WITH_INFO;
                }
            } catch (const OdbcError& error) {
                // A single-row fetch fails as a whole; in a block only the row is marked, and its
                // remaining columns still convert.
                if (size == 1) throw;
                // As drivers do: the row is marked and the rest of the block
                // is still delivered.
                Diag().AddForRow(error.SqlState(), error.what(), fetched + 1);
                status = SQL_ROW_ERROR;
            }
        }
        // One row with info or an error makes the whole call SQL_SUCCESS_WITH_INFO.
        warnings = warnings || status != SQL_ROW_SUCCESS;
        if (rowStatus) rowStatus[fetched] = status;
    }
    if (rowsFetched) *rowsFetched = fetched;
    if (rowStatus) {
        // Status entries past the last fetched row are set to SQL_ROW_NOROW.
        for (SQLULEN r = fetched; r < size; ++r) rowStatus[r] = SQL_ROW_NOROW;
    }
    if (fetched == 0) return SQL_NO_DATA;
    onRow_ = true;
    // Reset for each fetch and indexed by column number, so GetData on a new row starts every
    // column from its beginning.
    progress_.assign(columns_.size() + 1, ConversionProgress{});
    return warnings ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN DriverStatement::GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                                   SQLLEN* indicator) {
    CheckUsable();
    if (!onRow_) throw OdbcError("24000", "Invalid cursor state: no current row");
    if (column == 0 || column > columns_.size()) throw OdbcError("07009", "Invalid descriptor index");
    // GetData is refused with a block cursor, where no single current row exists.
    if (rowArraySize > 1) throw OdbcError("HYC00", "Optional feature not implemented: SQLGetData with a block cursor");
    if (bufferLength < 0) throw OdbcError("HY090", "Invalid string or buffer length");
    const FieldValue value = FieldValue::Read(stmt_.get(), column - 1);
    // progress_[column] carries the position across repeated calls, so a long value comes in
    // pieces until NoData.
    switch (ConvertField(value, columns_[column - 1].type, cType, target, bufferLength, indicator, progress_[column])) {
    case ConversionResult::Success: return SQL_SUCCESS;
    case ConversionResult::NoData: return SQL_NO_DATA;
    case ConversionResult::Truncated:
        // With the no_total switch, a truncated value's length is replaced by SQL_NO_TOTAL.
        if (noTotal_ && indicator) *indicator = SQL_NO_TOTAL;
        Diag().Add("01004", "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    case ConversionResult::FractionalTruncation:
        Diag().Add("01S07", "Fractional truncation");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_ERROR;
}

void DriverStatement::CloseCursor() {
    // The reset keeps the compiled statement and its bindings; all cursor flags are cleared.
    if (stmt_) sqlite3_reset(stmt_.get());
    executed_ = pendingRow_ = exhausted_ = onRow_ = false;
}

void DriverStatement::Cancel() {
    // The interrupt acts on the whole database connection; the step it stops raises HY008 through
    // RaiseSqliteError.
    if (connection_.Db()) sqlite3_interrupt(connection_.Db());
}

void DriverStatement::BindColumn(SQLUSMALLINT column, const ColumnBinding& binding) {
    if (column == 0) throw OdbcError("07009", "Invalid descriptor index: bookmarks are not supported");
    // Grows to column+1 so the vector can be indexed by column number, leaving slot 0 unused.
    if (bindings_.size() <= column) bindings_.resize(column + 1u);
    bindings_[column] = binding;
}

void DriverStatement::BindParameter(SQLUSMALLINT number, const ParameterBinding& binding) {
    if (number == 0) throw OdbcError("07009", "Invalid descriptor index");
    // Grows to number+1 so slots match 1-based parameter numbers.
    if (parameters_.size() <= number) parameters_.resize(number + 1u);
    parameters_[number] = binding;
}

SQLSMALLINT DriverStatement::ColumnCount() const { return static_cast<SQLSMALLINT>(columns_.size()); }

const ResultColumn& DriverStatement::Column(SQLUSMALLINT number) const {
    if (number == 0 || number > columns_.size()) throw OdbcError("07009", "Invalid descriptor index");
    return columns_[number - 1];
}

SQLSMALLINT DriverStatement::ParameterCount() const {
    // Counts parameters of the rewritten statement SQLite compiled; 0 before any prepare.
    return stmt_ ? static_cast<SQLSMALLINT>(sqlite3_bind_parameter_count(stmt_.get())) : 0;
}

}  // namespace verdanta_emulator
