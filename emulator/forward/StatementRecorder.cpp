/*
 * Records one statement's answers by reading what the caller's own buffers received after each
 * real driver call, turning each value into a RecordedCell and handing it to the shared
 * RecordingFile. Executing opens an answer through AddStatement. Executed or BeforeCall then
 * describes its columns. AttributeSet and ColumnBound track the fetch layout, Fetched decodes
 * every returned row into rows_, and DataGot fills cells of the last row. Finish writes pending
 * rows and the outcome. Every file write runs inside Guarded, whose first exception stops the
 * recording for good; RaiseFailure reports that exception to the caller only when the recording is
 * required.
 */
#include "StatementRecorder.h"

#include "driver/OdbcError.h"

#include <cstdio>
#include <cstring>

namespace verdanta_forward {
namespace {

// Fetched writes the pending rows once at least this many wait, before it appends the new ones, so
// a block fetch can push one batch past this count.
constexpr size_t kRowsPerWrite = 16384;

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Bytes of one value of a fixed-size C type; 0 for character and binary.
size_t FixedSize(SQLSMALLINT cType) {
    // A non-zero size sends a value through FixedCell, while zero sends it through VariablePiece;
    // in column-wise binding the size is also the stride between rows, e.g. 4 bytes for
    // SQL_C_SLONG.
    switch (cType) {
    case SQL_C_DOUBLE: return sizeof(SQLDOUBLE);
    case SQL_C_FLOAT: return sizeof(SQLREAL);
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG: return sizeof(SQLINTEGER);
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT: return sizeof(SQLSMALLINT);
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT: return 1;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT: return sizeof(SQLBIGINT);
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: return sizeof(SQL_TIME_STRUCT);
    case SQL_C_NUMERIC: return sizeof(SQL_NUMERIC_STRUCT);
    default: return 0;
    }
}

// The C type a driver delivers for SQL_C_DEFAULT: the SQL type's own.
SQLSMALLINT DeliveredCType(SQLSMALLINT cType, SQLSMALLINT sqlType) {
    // For example, SQL_C_DEFAULT on an SQL_INTEGER column becomes SQL_C_SLONG, so FixedSize gives
    // sizeof(SQLINTEGER) and the value is read as an integer.
    if (cType != SQL_C_DEFAULT) return cType;
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_DECIMAL:
    case SQL_NUMERIC: return SQL_C_CHAR;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return SQL_C_WCHAR;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_TINYINT: return SQL_C_STINYINT;
    case SQL_SMALLINT: return SQL_C_SSHORT;
    case SQL_INTEGER: return SQL_C_SLONG;
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_TYPE_DATE:
    case SQL_DATE: return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME:
    case SQL_TIME: return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return SQL_C_TYPE_TIMESTAMP;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    default: return cType;  // kept as the bytes the buffer holds
    }
}

template <class T>
T Load(const char* at) {
    // memcpy reads the value at any alignment, since `at` is a byte offset into the caller's
    // buffer that row strides and bind offsets can leave unaligned.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

RecordedCell IntegerCell(std::int64_t value) {
    RecordedCell cell;
    cell.kind = RecordedCell::Integer;
    cell.integer = value;
    return cell;
}

RecordedCell TextCell(std::string text) {
    RecordedCell cell;
    cell.kind = RecordedCell::Text;
    cell.bytes = std::move(text);
    return cell;
}

std::string TimestampText(const SQL_TIMESTAMP_STRUCT& ts) {
    char text[48];
    // The fraction is printed as nine digits, e.g. 5000000 becomes ".005000000"; a zero fraction
    // leaves the part out.
    if (ts.fraction == 0) {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month, ts.day, ts.hour,
                      ts.minute, ts.second);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%09u", ts.year, ts.month, ts.day, ts.hour,
                      ts.minute, ts.second, static_cast<unsigned>(ts.fraction));
    }
    return text;
}

// A value of a fixed-size C type as the caller's buffer holds it.
RecordedCell FixedCell(SQLSMALLINT cType, const char* at) {
    switch (cType) {
    case SQL_C_DOUBLE: {
        RecordedCell cell;
        cell.kind = RecordedCell::Real;
        cell.real = Load<SQLDOUBLE>(at);
        return cell;
    }
    case SQL_C_FLOAT: {
        RecordedCell cell;
        cell.kind = RecordedCell::Real;
        cell.real = Load<SQLREAL>(at);
        return cell;
    }
    case SQL_C_LONG:
    case SQL_C_SLONG: return IntegerCell(Load<SQLINTEGER>(at));
    case SQL_C_ULONG: return IntegerCell(Load<SQLUINTEGER>(at));
    case SQL_C_SHORT:
    case SQL_C_SSHORT: return IntegerCell(Load<SQLSMALLINT>(at));
    case SQL_C_USHORT: return IntegerCell(Load<SQLUSMALLINT>(at));
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: return IntegerCell(Load<signed char>(at));
    case SQL_C_UTINYINT:
    case SQL_C_BIT: return IntegerCell(Load<unsigned char>(at));
    case SQL_C_SBIGINT: return IntegerCell(Load<SQLBIGINT>(at));
    case SQL_C_UBIGINT: return IntegerCell(static_cast<std::int64_t>(Load<SQLUBIGINT>(at)));
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: return TextCell(TimestampText(Load<SQL_TIMESTAMP_STRUCT>(at)));
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
        const auto d = Load<SQL_DATE_STRUCT>(at);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", d.year, d.month, d.day);
        return TextCell(text);
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
        const auto t = Load<SQL_TIME_STRUCT>(at);
        char text[32];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", t.hour, t.minute, t.second);
        return TextCell(text);
    }
    default: {
        // Kept as the bytes the caller received (SQL_C_NUMERIC).
        RecordedCell cell;
        cell.kind = RecordedCell::Blob;
        cell.bytes.assign(at, FixedSize(cType));
        return cell;
    }
    }
}

size_t TerminatorOf(SQLSMALLINT cType) {
    // Character data carries a 1-byte terminator, wide data one SQLWCHAR, and binary data none.
    return cType == SQL_C_CHAR ? 1 : cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
}

// Bytes before the first terminator within `room`, or all of them.
size_t TerminatedLength(const char* at, size_t room, size_t terminator) {
    // The scan steps in whole characters, so a wide terminator matches only on a character
    // boundary: with 2-byte SQLWCHAR, bytes 'A',0,0,0 give 2, not 1.
    for (size_t i = 0; i + terminator <= room; i += terminator) {
        bool zero = true;
        for (size_t k = 0; k < terminator; ++k) zero = zero && at[i + k] == 0;
        if (zero) return i;
    }
    return room;
}

// The bytes of a character or binary piece that reached the buffer. Without
// a length from the driver, character data ends at its terminator: what
// follows it is whatever the buffer held before.
std::string VariablePiece(SQLSMALLINT cType, const char* at, SQLLEN capacity, const SQLLEN* indicator) {
    const size_t terminator = TerminatorOf(cType);
    // The room leaves out the terminator that the driver writes inside the capacity; for example,
    // capacity 10 of SQL_C_CHAR leaves 9 bytes, and a capacity at or below the terminator width
    // leaves 0.
    const size_t room = capacity > 0 && static_cast<size_t>(capacity) > terminator
                            ? static_cast<size_t>(capacity) - terminator
                            : 0;
    size_t length = room;
    // The indicator is trusted only when it fits the room. When data was truncated (indicator 25
    // with room 9) or the total is SQL_NO_TOTAL, character data is cut at its terminator and
    // binary data takes the whole room.
    if (indicator && *indicator != SQL_NO_TOTAL && *indicator >= 0 && static_cast<size_t>(*indicator) <= room) {
        length = static_cast<size_t>(*indicator);
    } else if (terminator) {
        length = TerminatedLength(at, room, terminator);
    }
    // Rounds down to whole wide characters, e.g. 9 bytes become 8 with a 2-byte SQLWCHAR.
    if (terminator == sizeof(SQLWCHAR)) length &= ~(sizeof(SQLWCHAR) - 1);
    return std::string(at, length);
}

RecordedCell VariableCell(SQLSMALLINT cType, std::string bytes) {
    RecordedCell cell;
    // Only SQL_C_BINARY becomes a Blob; every other variable type is Text, and utf16 marks bytes
    // that are SQLWCHAR units.
    cell.kind = cType == SQL_C_BINARY ? RecordedCell::Blob : RecordedCell::Text;
    cell.utf16 = cType == SQL_C_WCHAR;
    cell.bytes = std::move(bytes);
    return cell;
}

}  // namespace

// real_ is a reference, so the RealDriver must outlive the recorder; file_ is shared with whoever
// created it.
StatementRecorder::StatementRecorder(std::shared_ptr<RecordingFile> file, std::int64_t session,
                                     const RealDriver& real, SQLHSTMT statement, bool required)
    : file_(std::move(file)), session_(session), real_(real), statement_(statement), required_(required) {}

// An answer still open when the statement goes away is finished as "rows", with its pending rows
// written.
StatementRecorder::~StatementRecorder() { Finish("rows"); }

template <class Step>
void StatementRecorder::Guarded(Step&& step) {
    // After the first failure every guarded step is skipped; nothing in this class resets broken_.
    if (broken_) return;
    try {
        step();
    } catch (const std::exception& error) {
        broken_ = true;
        // Setting answer_ to 0 makes Executed, Fetched, DataGot and Finish return early for the
        // stopped answer.
        answer_ = 0;
        failure_ = error.what();
        // Only a required recording arms RaiseFailure, and failure_ keeps the first cause because
        // later steps never reach the catch.
        failurePending_ = required_;
        std::fprintf(stderr, "[Verdanta][Forward] recording stopped: %s\n", error.what());
    }
}

void StatementRecorder::RaiseFailure() {
    if (!failurePending_) return;
    // Disarmed before the throw, so one failure is raised once; Executing arms it again for each
    // later execution.
    failurePending_ = false;
    throw verdanta_emulator::OdbcError("HY000", failure_);
}

void StatementRecorder::Prepared(const std::string& text) {
    // Any answer still open is ended before the prepared text is replaced, so its rows are not
    // mixed with the next execution.
    Finish("rows");
    preparedText_ = text;
}

void StatementRecorder::Executing(const std::string& text) {
    Finish("rows");
    // Every execution after the recording stopped goes unrecorded.
    if (broken_) failurePending_ = required_;
    Guarded([&] {
        // Setting described_ to false defers the column description to Executed or BeforeCall. The
        // state of the previous answer is reset so that row numbering and the row count start
        // afresh.
        answer_ = file_->AddStatement(session_, text);
        described_ = false;
        columns_.clear();
        rows_.clear();
        rowsWritten_ = 0;
        rowCount_ = -1;
        dataColumn_ = 0;
        started_ = std::chrono::steady_clock::now();
    });
}

void StatementRecorder::Executed(SQLRETURN rc) {
    // No answer exists when the recording has stopped or when AddStatement failed.
    if (!answer_) return;
    if (rc == SQL_ERROR) {
        // On SQL_ERROR the diagnostics are read right away and the answer is finished as "failed"
        // with row count -1; described_ is set to true so that Finish does not describe the failed
        // statement.
        Guarded([&] {
            const auto diagnostics = ReadDiagnostics();
            described_ = true;
            const auto duration = std::chrono::steady_clock::now() - started_;
            file_->Finish(answer_, std::chrono::duration_cast<std::chrono::microseconds>(duration).count(), -1,
                          "failed", diagnostics);
            answer_ = 0;
        });
        return;
    }
    // Asking the real driver now would clear the records of a warning
    // before the caller read them.
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA) Describe();
}

void StatementRecorder::BeforeCall() {
    // After SQL_SUCCESS_WITH_INFO, Executed leaves the description for now, and it runs here, once
    // the caller has had the chance to read the warning's diagnostics.
    if (answer_ && !described_) Describe();
}

void StatementRecorder::Describe() {
    // Set before Guarded, so a description that throws is not tried again.
    described_ = true;
    Guarded([&] {
        SQLSMALLINT count = 0;
        // A failed SQLNumResultCols counts as a statement without a result set.
        if (!Succeeded(real_.SQLNumResultCols(statement_, &count))) count = 0;
        columns_.assign(static_cast<size_t>(count), RecordedColumn{});
        for (SQLSMALLINT i = 0; i < count; ++i) {
            RecordedColumn& column = columns_[static_cast<size_t>(i)];
            SQLCHAR name[512] = {};
            SQLSMALLINT nameLength = 0;
            // The result is not checked: the zeroed name buffer gives an empty name when the
            // driver writes none.
            real_.SQLDescribeCol(statement_, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLength,
                                 &column.sqlType, &column.size, &column.digits, &column.nullable);
            column.name = reinterpret_cast<const char*>(name);
        }
        // Only a statement without columns asks SQLRowCount; otherwise rowCount_ stays -1 and
        // Finish reports the rows written.
        if (count == 0) {
            SQLLEN changed = -1;
            if (Succeeded(real_.SQLRowCount(statement_, &changed))) rowCount_ = changed;
        }
        file_->AddColumns(answer_, columns_);
    });
}

void StatementRecorder::AttributeSet(SQLRETURN rc, SQLINTEGER attribute, SQLPOINTER value) {
    // A failed attribute call leaves the tracked fetch layout as it was.
    if (!Succeeded(rc)) return;
    switch (attribute) {
    // Integer attributes arrive inside the pointer argument, hence the cast; the pointer
    // attributes name caller memory that Fetched reads after each fetch.
    case SQL_ATTR_ROW_ARRAY_SIZE: rowArraySize_ = reinterpret_cast<SQLULEN>(value); break;
    case SQL_ATTR_ROW_BIND_TYPE: bindType_ = reinterpret_cast<SQLULEN>(value); break;
    case SQL_ATTR_ROWS_FETCHED_PTR: rowsFetched_ = static_cast<SQLULEN*>(value); break;
    case SQL_ATTR_ROW_STATUS_PTR: rowStatus_ = static_cast<SQLUSMALLINT*>(value); break;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR: bindOffset_ = static_cast<SQLULEN*>(value); break;
    default: break;
    }
    // A driver that lowered the array size said so; ask what it took.
    if (attribute == SQL_ATTR_ROW_ARRAY_SIZE && rc == SQL_SUCCESS_WITH_INFO) {
        // Starts from the requested size, so a failing SQLGetStmtAttr keeps it.
        SQLULEN taken = rowArraySize_;
        if (Succeeded(real_.SQLGetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr))) {
            rowArraySize_ = taken;
        }
    }
}

void StatementRecorder::ColumnBound(SQLRETURN rc, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                                    SQLLEN capacity, SQLLEN* indicator) {
    if (!Succeeded(rc)) return;
    // A null target removes the column's binding, so Fetched stops reading that column.
    if (!target) {
        bindings_.erase(column);
        return;
    }
    // Only the caller's pointers are kept: Fetched reads whatever the buffers hold right after
    // each fetch.
    bindings_[column] = Binding{cType, static_cast<char*>(target), capacity, indicator};
}

void StatementRecorder::FlushRows() {
    if (rows_.empty()) return;
    Guarded([&] {
        // AddRows receives the 1-based number of the first pending row; after 16384 rows have been
        // written, the next batch starts at 16385.
        file_->AddRows(answer_, rowsWritten_ + 1, rows_);
        // The count advances only after AddRows returned, so after a failure rowsWritten_ still
        // matches the file.
        rowsWritten_ += static_cast<std::int64_t>(rows_.size());
        rows_.clear();
    });
}

void StatementRecorder::Fetched(SQLRETURN rc) {
    if (!answer_ || broken_) return;
    // The reset lets the first SQLGetData after a new fetch start a fresh cell rather than append
    // to the previous row's piece.
    dataColumn_ = 0;
    if (rc == SQL_NO_DATA) {
        Finish("rows");
        return;
    }
    if (rc == SQL_ERROR) {
        // Rows read before the error are still written, and the answer ends as "failed_fetch" with
        // those rows counted.
        const auto diagnostics = ReadDiagnostics();
        FlushRows();
        Guarded([&] {
            const auto duration = std::chrono::steady_clock::now() - started_;
            file_->Finish(answer_, std::chrono::duration_cast<std::chrono::microseconds>(duration).count(),
                          rowsWritten_, "failed_fetch", diagnostics);
        });
        // Cleared outside Guarded, so the answer ends even when that final write threw.
        answer_ = 0;
        return;
    }
    if (!Succeeded(rc)) return;
    if (rows_.size() >= kRowsPerWrite) FlushRows();
    // Without a rows-fetched pointer the whole row array is assumed filled, which with the default
    // size of 1 is one row.
    const SQLULEN fetched = rowsFetched_ ? *rowsFetched_ : rowArraySize_;
    const SQLULEN offset = bindOffset_ ? *bindOffset_ : 0;
    for (SQLULEN r = 0; r < fetched; ++r) {
        // Rows whose status is neither success nor success with info are not recorded, so they
        // leave no gap in rowsWritten_.
        if (rowStatus_ && rowStatus_[r] != SQL_ROW_SUCCESS && rowStatus_[r] != SQL_ROW_SUCCESS_WITH_INFO) continue;
        RecordedRow row(columns_.size());
        for (const auto& [column, binding] : bindings_) {
            // Column 0 and columns beyond the described count have no place in the row and are
            // skipped.
            if (column == 0 || column > row.size()) continue;
            const SQLSMALLINT cType = DeliveredCType(binding.cType, columns_[column - 1].sqlType);
            const size_t fixed = FixedSize(cType);
            // Row-wise binding uses the bound structure size as the stride for values and
            // indicators alike, e.g. row 2 of a 64-byte structure starts 128 bytes in. Column-wise
            // binding steps by the value's fixed size, or by the buffer capacity for variable
            // data.
            const size_t stride = bindType_ != SQL_BIND_BY_COLUMN ? bindType_
                                  : fixed                         ? fixed
                                                                  : static_cast<size_t>(binding.capacity);
            const char* at = binding.target + offset + r * stride;
            // Without an indicator buffer the value counts as present, and VariablePiece then gets
            // no length and finds the end itself.
            SQLLEN indicator = 0;
            if (binding.indicator) {
                const size_t indicatorStride = bindType_ != SQL_BIND_BY_COLUMN ? bindType_ : sizeof(SQLLEN);
                std::memcpy(&indicator, reinterpret_cast<const char*>(binding.indicator) + offset + r * indicatorStride,
                            sizeof indicator);
            }
            RecordedCell& cell = row[column - 1];
            // A NULL value leaves the row's default cell in place.
            if (indicator == SQL_NULL_DATA) continue;
            if (fixed) {
                cell = FixedCell(cType, at);
            } else {
                cell = VariableCell(cType,
                                    VariablePiece(cType, at, binding.capacity, binding.indicator ? &indicator : nullptr));
            }
        }
        rows_.push_back(std::move(row));
    }
}

void StatementRecorder::DataGot(SQLRETURN rc, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                                SQLLEN capacity, const SQLLEN* indicator) {
    // SQLGetData pieces belong to the row that Fetched recorded last; with no recorded row there
    // is nothing to fill.
    if (!answer_ || broken_ || rows_.empty() || column == 0 || column > columns_.size()) return;
    if (!Succeeded(rc)) return;
    RecordedCell& cell = rows_.back()[column - 1];
    // Consecutive calls on the same column are pieces of one value; for example, three calls on
    // column 2 append three pieces to one cell.
    const bool continued = dataColumn_ == column;
    dataColumn_ = column;
    // NULL is checked before the target, so it is recorded even when the caller passed no buffer.
    if (indicator && *indicator == SQL_NULL_DATA) {
        cell = RecordedCell{};
        return;
    }
    if (!target) return;
    cType = DeliveredCType(cType, columns_[column - 1].sqlType);
    const char* at = static_cast<const char*>(target);
    const size_t fixed = FixedSize(cType);
    if (fixed) {
        cell = FixedCell(cType, at);
        return;
    }
    std::string piece = VariablePiece(cType, at, capacity, indicator);
    // A piece that follows a NULL cell starts the cell afresh rather than appending.
    if (continued && cell.kind != RecordedCell::Null) {
        cell.bytes += piece;
    } else {
        cell = VariableCell(cType, std::move(piece));
    }
}

void StatementRecorder::Finish(const std::string& outcome) {
    if (!answer_) return;
    // A result the caller never reached with another call is described here, so its columns are
    // still recorded.
    if (!described_) Describe();
    FlushRows();
    Guarded([&] {
        const auto duration = std::chrono::steady_clock::now() - started_;
        file_->Finish(answer_, std::chrono::duration_cast<std::chrono::microseconds>(duration).count(),
                      columns_.empty() ? rowCount_ : rowsWritten_, outcome, {});
    });
    // Cleared even when the write threw, so each answer is finished at most once.
    answer_ = 0;
}

std::vector<RecordedDiagnostic> StatementRecorder::ReadDiagnostics() const {
    std::vector<RecordedDiagnostic> records;
    // Records are numbered from 1, and the loop stops at the first call that does not succeed.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[4096] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            real_.SQLGetDiagRec(SQL_HANDLE_STMT, statement_, i, state, &native, message, sizeof message, &length);
        if (!Succeeded(rc)) break;
        records.push_back({reinterpret_cast<const char*>(state), native, reinterpret_cast<const char*>(message)});
    }
    return records;
}

}  // namespace verdanta_forward
