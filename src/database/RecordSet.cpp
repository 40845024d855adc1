#include "database/RecordSet.h"

#include <algorithm>
#include <cstring>

#include "database/DatabaseError.h"
#include "database/OdbcText.h"

namespace tessel {

namespace {

// The C type and element size in which a fixed-size kind is fetched.
bool FixedSizeLayout(int kind, SQLSMALLINT& cType, std::size_t& size)
{
    switch (kind) {
    case 1: cType = SQL_C_BIT; size = sizeof(unsigned char); return true;
    case 2: cType = SQL_C_UTINYINT; size = sizeof(unsigned char); return true;
    case 3: cType = SQL_C_SSHORT; size = sizeof(SQLSMALLINT); return true;
    case 4: cType = SQL_C_SLONG; size = sizeof(SQLINTEGER); return true;
    case 5: cType = SQL_C_FLOAT; size = sizeof(SQLREAL); return true;
    case 6: cType = SQL_C_DOUBLE; size = sizeof(SQLDOUBLE); return true;
    case 7: cType = SQL_C_TYPE_TIMESTAMP; size = sizeof(SQL_TIMESTAMP_STRUCT); return true;
    default: return false;
    }
}

template <class T>
T Load(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The fixed-size value at `bytes` as a field of `kind`.
FieldValue FixedSizeValue(int kind, const unsigned char* bytes)
{
    switch (kind) {
    case 1: return FieldValue(std::in_place_index<1>, *bytes != 0);
    case 2: return FieldValue(std::in_place_index<2>, *bytes);
    case 3: return FieldValue(std::in_place_index<3>, Load<SQLSMALLINT>(bytes));
    case 4: return FieldValue(std::in_place_index<4>, static_cast<std::int32_t>(Load<SQLINTEGER>(bytes)));
    case 5: return FieldValue(std::in_place_index<5>, Load<SQLREAL>(bytes));
    case 6: return FieldValue(std::in_place_index<6>, Load<SQLDOUBLE>(bytes));
    default: return FieldValue(std::in_place_index<7>, TimestampField{Load<SQL_TIMESTAMP_STRUCT>(bytes)});
    }
}

// What a character buffer holds where the driver wrote nothing.
constexpr unsigned char kUntouched = 0xFF;

// The bytes of data in a character piece that did not hold the whole value.
// A driver may stop short of the buffer's end rather than split a character
// (a surrogate pair, a multi-byte sequence); it writes its terminator right
// after the data and leaves the rest alone. So the terminator is the highest
// unit that is not untouched, whatever the data holds below it.
std::size_t TruncatedPieceLength(const std::vector<unsigned char>& piece, std::size_t unit)
{
    const std::size_t units = piece.size() / unit;
    for (std::size_t i = units; i-- > 0;) {
        const auto begin = piece.begin() + static_cast<std::ptrdiff_t>(i * unit);
        const auto end = begin + static_cast<std::ptrdiff_t>(unit);
        if (std::all_of(begin, end, [](unsigned char byte) { return byte == kUntouched; })) {
            continue;
        }
        if (std::all_of(begin, end, [](unsigned char byte) { return byte == 0; })) {
            return i * unit;
        }
        break;  // no terminator: take the buffer as full
    }
    return (units - 1) * unit;
}

}  // namespace

int FieldKindOfSqlType(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT: return 1;
    case SQL_TINYINT: return 2;
    case SQL_SMALLINT: return 3;
    case SQL_INTEGER: return 4;
    case SQL_REAL: return 5;
    case SQL_FLOAT:
    case SQL_DOUBLE: return 6;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP: return 7;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return 9;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return 11;
    default:
        // char, varchar, long varchar, decimal, numeric, bigint and anything
        // else arrive as text.
        return 8;
    }
}

RecordSet::RecordSet(Database& database, const std::string& statement)
    : database_(database), openCount_(database.OpenCount()), statement_(database.NewStatement())
{
    // Statement handles are forward-only and read-only by default.
    const SQLRETURN result = ExecDirectText(statement_.Get(), statement);
    CheckOdbc(result, statement_, "SQLExecDirect");
    if (result == SQL_NO_DATA) {
        atEnd_ = true;
    }
    DescribeColumns();
    if (block_) {
        // A driver that refuses block fetches is read one row at a time.
        block_ = BindColumns(database);
    }
}

RecordSet::~RecordSet()
{
    if (!attributesChanged_) {
        database_.ReturnStatement(std::move(statement_), openCount_);
    }
}

void RecordSet::DescribeColumns()
{
    SQLSMALLINT count = 0;
    CheckOdbc(SQLNumResultCols(statement_.Get(), &count), statement_, "SQLNumResultCols");
    columns_.resize(static_cast<std::size_t>(count));
    block_ = count > 0;
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLSMALLINT sqlType = 0;
        CheckOdbc(DescribeColumnType(statement_.Get(), static_cast<SQLUSMALLINT>(i + 1), sqlType), statement_,
                  "SQLDescribeCol");
        Column& column = columns_[static_cast<std::size_t>(i)];
        column.kind = FieldKindOfSqlType(sqlType);
        if (!FixedSizeLayout(column.kind, column.cType, column.elementSize)) {
            block_ = false;
        }
    }
}

bool RecordSet::SetBlockAttribute(Database& database, StatementAttribute which, SQLINTEGER attribute,
                                  SQLPOINTER value, std::uint64_t asked, SQLRETURN* result)
{
    if (!database.Accepts(which)) {
        return false;
    }
    const SQLRETURN answer = SQLSetStmtAttr(statement_.Get(), attribute, value, 0);
    try {
        CheckOdbc(answer, statement_, "SQLSetStmtAttr");
    } catch (const DatabaseError& error) {
        database.NoteRefusal(which, asked, error);
        return false;
    }
    if (result != nullptr) {
        *result = answer;
    }
    return true;
}

bool RecordSet::BindColumns(Database& database)
{
    attributesChanged_ = true;
    SQLRETURN result = SQL_SUCCESS;
    if (!SetBlockAttribute(database, StatementAttribute::RowArraySize, SQL_ATTR_ROW_ARRAY_SIZE,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kFirstBlockRows)), kFirstBlockRows,
                           &result)) {
        return false;
    }
    // A driver may lower the block size; use what it took.
    SQLULEN blockRows = kFirstBlockRows;
    if (result == SQL_SUCCESS_WITH_INFO) {
        CheckOdbc(SQLGetStmtAttr(statement_.Get(), SQL_ATTR_ROW_ARRAY_SIZE, &blockRows, 0, nullptr), statement_,
                  "SQLGetStmtAttr(SQL_ATTR_ROW_ARRAY_SIZE)");
        blockRows = std::max<SQLULEN>(1, std::min<SQLULEN>(blockRows, kFirstBlockRows));
    }
    mayGrow_ = blockRows == kFirstBlockRows;
    rowStatus_.assign(kBlockRows, SQL_ROW_NOROW);
    // Without the count of rows or their status a block cannot be trusted:
    // back to one row per fetch.
    if (!SetBlockAttribute(database, StatementAttribute::RowsFetchedPointer, SQL_ATTR_ROWS_FETCHED_PTR,
                           &rowsInBlock_, 0, nullptr) ||
        !SetBlockAttribute(database, StatementAttribute::RowStatusPointer, SQL_ATTR_ROW_STATUS_PTR,
                           rowStatus_.data(), 0, nullptr)) {
        CheckOdbc(SQLSetStmtAttr(statement_.Get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0),
                  statement_, "SQLSetStmtAttr(SQL_ATTR_ROW_ARRAY_SIZE)");
        return false;
    }
    BindColumnArrays(blockRows);
    return true;
}

void RecordSet::BindColumnArrays(std::size_t rows)
{
    blockRows_ = rows;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        column.values.resize(column.elementSize * rows);
        column.indicators.resize(rows);
        CheckOdbc(SQLBindCol(statement_.Get(), static_cast<SQLUSMALLINT>(i + 1), column.cType, column.values.data(),
                             static_cast<SQLLEN>(column.elementSize), column.indicators.data()),
                  statement_, "SQLBindCol");
    }
}

void RecordSet::GrowBlock()
{
    const SQLULEN asked = std::min<SQLULEN>(2 * blockRows_, kBlockRows);
    const SQLRETURN result =
        SQLSetStmtAttr(statement_.Get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(asked), 0);
    SQLULEN took = asked;
    if (result == SQL_SUCCESS_WITH_INFO || !SQL_SUCCEEDED(result)) {
        // Whatever the driver now holds; a refusal leaves the last size.
        took = blockRows_;
        if (!SQL_SUCCEEDED(SQLGetStmtAttr(statement_.Get(), SQL_ATTR_ROW_ARRAY_SIZE, &took, 0, nullptr))) {
            took = blockRows_;
        }
        took = std::max<SQLULEN>(1, std::min<SQLULEN>(took, asked));
    }
    mayGrow_ = took == asked && took < kBlockRows;
    if (took != blockRows_) {
        BindColumnArrays(took);
    }
}

bool RecordSet::Next()
{
    if (atEnd_) {
        hasRow_ = false;
        return false;
    }
    hasRow_ = block_ ? NextBlockRow() : NextSingleRow();
    atEnd_ = !hasRow_;
    return hasRow_;
}

bool RecordSet::NextBlockRow()
{
    if (hasRow_ && rowInBlock_ + 1 < rowsInBlock_) {
        ++rowInBlock_;
        CheckBlockRow();
        return true;
    }
    if (hasRow_ && mayGrow_) {
        GrowBlock();
    }
    rowsInBlock_ = 0;
    const SQLRETURN result = SQLFetch(statement_.Get());
    CheckOdbc(result, statement_, "SQLFetch");
    if (result == SQL_NO_DATA || rowsInBlock_ == 0) {
        return false;
    }
    // The records go with the next call on the statement; keep them for the
    // rows they are about.
    blockRecords_.clear();
    if (result == SQL_SUCCESS_WITH_INFO) {
        blockRecords_ = ReadDiagnostics(SQL_HANDLE_STMT, statement_.Get());
    }
    rowInBlock_ = 0;
    CheckBlockRow();
    return true;
}

// A row is used only when the driver delivered it whole. With information it
// may carry a warning (a fraction cut from a timestamp), which the row-by-row
// reading passes as well; an error, or a row that is not there, fails the
// reading as a field that SQLGetData cannot deliver does.
void RecordSet::CheckBlockRow() const
{
    const SQLUSMALLINT status = rowStatus_[rowInBlock_];
    if (status == SQL_ROW_SUCCESS || status == SQL_ROW_SUCCESS_WITH_INFO) {
        return;
    }
    const long long row = static_cast<long long>(rowInBlock_) + 1;
    std::vector<DiagnosticRecord> records;
    for (const DiagnosticRecord& record : blockRecords_) {
        if (record.row == row) {
            records.push_back(record);
        }
    }
    // A driver that numbers no rows: its errors, which concern the bad rows.
    if (records.empty()) {
        for (const DiagnosticRecord& record : blockRecords_) {
            if (record.row == 0 && record.sqlState.compare(0, 2, "01") != 0) {
                records.push_back(record);
            }
        }
    }
    if (records.empty()) {
        records.push_back({"HY000", 0, "The driver could not deliver a row of the result (row status " +
                                           std::to_string(status) + ").", row});
    }
    throw DatabaseError("SQLFetch", std::move(records));
}

bool RecordSet::NextSingleRow()
{
    const SQLRETURN result = SQLFetch(statement_.Get());
    CheckOdbc(result, statement_, "SQLFetch");
    if (result == SQL_NO_DATA) {
        return false;
    }
    currentRow_.clear();
    currentRow_.reserve(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        currentRow_.push_back(GetData(static_cast<SQLUSMALLINT>(i + 1), columns_[i].kind));
    }
    return true;
}

FieldValue RecordSet::GetData(SQLUSMALLINT column, int kind)
{
    SQLSMALLINT cType = 0;
    std::size_t size = 0;
    if (FixedSizeLayout(kind, cType, size)) {
        unsigned char buffer[sizeof(SQL_TIMESTAMP_STRUCT)] = {};
        SQLLEN indicator = 0;
        CheckOdbc(SQLGetData(statement_.Get(), column, cType, buffer, static_cast<SQLLEN>(size), &indicator),
                  statement_, "SQLGetData");
        return indicator == SQL_NULL_DATA ? FieldValue() : FixedSizeValue(kind, buffer);
    }

    // Variable-length data, read in pieces until the driver has given it all.
    // A character piece ends in a terminator that is not part of the data.
    // Text columns come in the character type that keeps every character on
    // this platform.
    const SQLSMALLINT variableType = kind == 9 ? SQL_C_BINARY : kind == 11 ? SQL_C_WCHAR : CharacterDataType();
    const std::size_t terminator = kind == 9 ? 0 : kind == 11 ? sizeof(SQLWCHAR) : CharacterDataUnit();
    std::vector<unsigned char> data;
    std::vector<unsigned char> piece(4096);
    for (;;) {
        if (terminator != 0) {
            std::fill(piece.begin(), piece.end(), kUntouched);
        }
        SQLLEN indicator = 0;
        const SQLRETURN result = SQLGetData(statement_.Get(), column, variableType, piece.data(),
                                            static_cast<SQLLEN>(piece.size()), &indicator);
        if (result == SQL_NO_DATA) {
            break;
        }
        CheckOdbc(result, statement_, "SQLGetData");
        if (indicator == SQL_NULL_DATA) {
            return FieldValue();
        }
        const std::size_t room = piece.size() - terminator;
        const bool truncated = result == SQL_SUCCESS_WITH_INFO &&
                               (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room);
        const std::size_t got = !truncated        ? static_cast<std::size_t>(indicator)
                                : terminator == 0 ? room
                                                  : TruncatedPieceLength(piece, terminator);
        data.insert(data.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        if (!truncated) {
            break;
        }
        if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) > piece.size()) {
            piece.resize(std::min<std::size_t>(static_cast<std::size_t>(indicator) - got + terminator + 16, 1 << 20));
        }
    }
    switch (kind) {
    case 9: return FieldValue(std::in_place_index<9>, BinaryField{std::move(data)});
    case 11: {
        std::u16string text(data.size() / sizeof(SQLWCHAR), u'\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>(Load<SQLWCHAR>(data.data() + i * sizeof(SQLWCHAR)));
        }
        return FieldValue(std::in_place_index<11>, WideTextField{std::move(text)});
    }
    default:
        return FieldValue(std::in_place_index<8>, NarrowTextField{CharacterDataToUtf8(data)});
    }
}

FieldValue RecordSet::BoundValue(const Column& column) const
{
    if (column.indicators[rowInBlock_] == SQL_NULL_DATA) {
        return FieldValue();
    }
    return FixedSizeValue(column.kind, column.values.data() + rowInBlock_ * column.elementSize);
}

FieldValue RecordSet::Field(std::int32_t index) const
{
    if (!hasRow_) {
        throw DatabaseError("Field", {{"24000", 0, "No row is current."}});
    }
    if (index < 0 || static_cast<std::size_t>(index) >= columns_.size()) {
        throw DatabaseError("Field", {{"07009", 0, "Invalid descriptor index " + std::to_string(index) + "."}});
    }
    const auto position = static_cast<std::size_t>(index);
    return block_ ? BoundValue(columns_[position]) : currentRow_[position];
}

}  // namespace tessel
