#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/TimeConversion.h"
#include "common/ValueVector.h"

namespace tessel {

class Database;
class Logger;

// What one fetch runs: a statement (and for a time grid, the prior statement
// that gives the values at or before the first grid time), the first result
// column that holds a value, and the grid.
struct QueryRequest {
    Database* database = nullptr;
    std::string statement;
    std::string priorStatement;
    std::uint32_t firstValueColumn = 0;
    std::uint32_t rowCount = 1;
    std::vector<Time> alignmentTimes;

    // One statement, one row of values.
    static QueryRequest Plain(Database& database, std::string statement, std::uint32_t firstValueColumn);

    // Grid times start + i * interval for i below rowCount.
    static QueryRequest TimeGrid(Database& database, std::string statement, std::uint32_t firstValueColumn,
                                 Time start, std::uint32_t rowCount, Time interval, std::string priorStatement);
};

// One row per grid time.
using ResultMatrix = std::vector<ValueVector>;

// Runs the statement and writes the value columns of its first row into the
// cells named by `columnIndexes` (entry j reads result column first + j).
// Throws Exception; a database error closes the database first.
void RetrieveVecData(Logger& logger, const QueryRequest& request, ValueVector& vector,
                     const std::vector<std::uint32_t>& columnIndexes, bool localTimes);

// Fills the rows of the matrix from the prior statement (row 0) and the
// time-ordered statement, carrying values forward over grid times without
// data. Throws Exception; a database error closes the database first.
void RetrieveMatData(Logger& logger, const QueryRequest& request, ResultMatrix& matrix,
                     const std::vector<std::uint32_t>& columnIndexes, bool localTimes);

}  // namespace tessel
