#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/FieldValue.h"
#include "database/OdbcHandle.h"

namespace tessel {

// The result of one statement, read forward only, one row at a time, with
// each field in its default form (its kind decided by the column's SQL type).
//
// When every column has a fixed-size kind (numbers and timestamps, as in the
// time-series statements) rows are fetched in blocks into bound column
// arrays; otherwise one row at a time with SQLGetData, which also serves long
// and wide texts of any length. Either way rows arrive in the statement's
// order and the caller sees the same values, and a row that the driver could
// not deliver (a field it failed to convert) fails when the caller moves onto
// it, with the driver's diagnostics, as SQLGetData fails for that field. A
// driver that refuses the attributes of block fetches is read row by row.
//
// The first block is small and each further one twice the size of the one
// before, up to kBlockRows: a reader that stops early (a grid that is
// complete) has had few rows fetched beyond the last one it needed, so a row
// further on that the driver or server cannot deliver does not fail it,
// while a long result still comes in large blocks.
class RecordSet {
public:
    static constexpr std::size_t kFirstBlockRows = 16;
    static constexpr std::size_t kBlockRows = 1024;

    // Runs the statement; throws DatabaseError.
    RecordSet(Database& database, const std::string& statement);

    // Hands the statement handle back to the connection when the statement
    // kept the handle's attributes as they were made.
    ~RecordSet();

    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    std::size_t ColumnCount() const { return columns_.size(); }

    // Moves to the next row (the first on the first call). False at the end.
    bool Next();

    // A field of the current row; reading never moves the row. Throws
    // DatabaseError for an index outside the columns or when no row is
    // current.
    FieldValue Field(std::int32_t index) const;

private:
    struct Column {
        int kind = 0;
        SQLSMALLINT cType = 0;
        std::size_t elementSize = 0;
        std::vector<unsigned char> values;  // one element per row of the block when bound
        std::vector<SQLLEN> indicators;
    };

    void DescribeColumns();
    // False when the driver refuses an attribute that block fetches need.
    bool BindColumns(Database& database);
    bool SetBlockAttribute(Database& database, StatementAttribute which, SQLINTEGER attribute, SQLPOINTER value,
                           std::uint64_t asked, SQLRETURN* result);
    bool NextBlockRow();
    // Binds column arrays of `rows` elements.
    void BindColumnArrays(std::size_t rows);
    // Asks for a block twice the size of the last one; keeps the last size
    // when the driver does not take a larger one.
    void GrowBlock();
    void CheckBlockRow() const;
    bool NextSingleRow();
    FieldValue GetData(SQLUSMALLINT column, int kind);
    FieldValue BoundValue(const Column& column) const;

    Database& database_;
    std::uint64_t openCount_;
    OdbcHandle statement_;
    bool attributesChanged_ = false;  // block fetches set row attributes
    std::vector<Column> columns_;
    bool block_ = false;
    bool atEnd_ = false;
    bool hasRow_ = false;
    SQLULEN rowsInBlock_ = 0;
    SQLULEN rowInBlock_ = 0;
    std::size_t blockRows_ = 0;  // the row array size the driver took
    bool mayGrow_ = false;
    std::vector<SQLUSMALLINT> rowStatus_;          // per row of the block
    std::vector<DiagnosticRecord> blockRecords_;  // what the driver said about the block
    std::vector<FieldValue> currentRow_;  // single-row mode
};

}  // namespace tessel
