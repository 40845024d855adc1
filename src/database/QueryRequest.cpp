/*
 * Runs SQL statements through RecordSet and writes their value columns into a ValueVector, or, for
 * a time grid, into a matrix with one row per grid time. RetrieveVecData reads only the first
 * result row. RetrieveMatData fills row 0 through RetrieveVecData with the prior statement. It
 * then walks the main statement's rows, moving along alignmentTimes and copying the previous row's
 * values into each grid row it enters. Result column 0 holds the row time, and value columns start
 * at firstValueColumn. Both functions close the database and turn a DatabaseError into an
 * Exception.
 */
#include "database/QueryRequest.h"

#include <boost/format.hpp>

#include "common/Exception.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/FieldConversion.h"
#include "database/RecordSet.h"
#include "logging/Logger.h"

namespace tessel {

namespace {

// Field indexes are 16-bit: entry j reads field (first + j) mod 65536.
std::int32_t FieldIndex(std::uint32_t firstValueColumn, std::size_t entry)
{
    // The cast to 16 bits wraps: with first 65535, entry 2 reads field 1.
    return static_cast<std::uint16_t>(firstValueColumn + entry);
}

void CheckColumnCount(const RecordSet& records, std::uint32_t firstValueColumn, std::size_t entries,
                      const char* pattern)
{
    // Needs firstValueColumn + entries columns. For example, first 1 with 3 entries needs at least
    // 4.
    const std::size_t expected = entries + firstValueColumn;
    if (records.ColumnCount() < expected) {
        throw Exception((boost::format(pattern) % records.ColumnCount() % expected).str());
    }
}

void WriteRow(Logger& logger, const RecordSet& records, std::uint32_t firstValueColumn,
              const std::vector<std::uint32_t>& columnIndexes, ValueVector& row, bool localTimes)
{
    for (std::size_t j = 0; j < columnIndexes.size(); ++j) {
        // Entry j of columnIndexes names the destination cell; its source is field first + j.
        WriteFieldToVector(logger, records, FieldIndex(firstValueColumn, j), row, columnIndexes[j], localTimes);
    }
}

// Row `to` takes a copy of row `to - 1` in the columns of this fetch only.
void CarryForward(ResultMatrix& matrix, std::size_t to, const std::vector<std::uint32_t>& columnIndexes)
{
    for (std::uint32_t column : columnIndexes) {
        // Requires to >= 1. Only the listed columns are copied, so the other cells of row to keep
        // their contents.
        matrix[to].CopyCell(column, matrix[to - 1], column);
    }
}

std::string ClosedMessage(const char* pattern, Database& database, const DatabaseError& error)
{
    // The database is closed while the message is built; callers throw right after.
    database.Close();
    return (boost::format(pattern) % error.ErrorText()).str();
}

}  // namespace

QueryRequest QueryRequest::Plain(Database& database, std::string statement, std::uint32_t firstValueColumn)
{
    QueryRequest request;
    request.database = &database;
    request.statement = std::move(statement);
    request.firstValueColumn = firstValueColumn;
    return request;
}

QueryRequest QueryRequest::TimeGrid(Database& database, std::string statement, std::uint32_t firstValueColumn,
                                    Time start, std::uint32_t rowCount, Time interval, std::string priorStatement)
{
    QueryRequest request = Plain(database, std::move(statement), firstValueColumn);
    request.priorStatement = std::move(priorStatement);
    request.rowCount = rowCount;
    // alignmentTimes holds exactly rowCount entries and RetrieveMatData indexes it by matrix row.
    // For example, start 100, interval 10 and rowCount 3 give 100, 110, 120.
    request.alignmentTimes.resize(rowCount);
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        request.alignmentTimes[i] = start + static_cast<Time>(i) * interval;
    }
    return request;
}

void RetrieveVecData(Logger& logger, const QueryRequest& request, ValueVector& vector,
                     const std::vector<std::uint32_t>& columnIndexes, bool localTimes)
{
    try {
        logger.Log(LogLevel::Debug, (boost::format("Performing query %1%") % request.statement).str());
        RecordSet records(*request.database, request.statement);
        CheckColumnCount(records, request.firstValueColumn, columnIndexes.size(),
                         "To few columns fetch (%1%) compared to numbers of columns expected (%2%).");
        logger.Log(LogLevel::Debug, "Query succeeded");
        // Only the first row is read; an empty result leaves vector untouched.
        if (records.Next()) {
            WriteRow(logger, records, request.firstValueColumn, columnIndexes, vector, localTimes);
        }
    } catch (const DatabaseError& error) {
        throw Exception(ClosedMessage("RetrieveVecData::Fetch Exception caught: %1%. The connection was closed.",
                                      *request.database, error));
    }
}

void RetrieveMatData(Logger& logger, const QueryRequest& request, ResultMatrix& matrix,
                     const std::vector<std::uint32_t>& columnIndexes, bool localTimes)
{
    const std::size_t rows = matrix.size();
    if (rows == 0) {
        return;
    }
    // Row 0 comes from the prior statement with the same columns, and shares that function's error
    // handling.
    RetrieveVecData(logger, QueryRequest::Plain(*request.database, request.priorStatement, request.firstValueColumn),
                    matrix[0], columnIndexes, localTimes);
    if (rows == 1) {
        return;
    }
    // Row 1 starts as a copy of row 0, so a grid time with no data keeps the prior values.
    CarryForward(matrix, 1, columnIndexes);
    try {
        logger.Log(LogLevel::Debug, (boost::format("Performing query %1%") % request.statement).str());
        RecordSet records(*request.database, request.statement);
        CheckColumnCount(records, request.firstValueColumn, columnIndexes.size(),
                         "To few columns fetched (%1%) compared to numbers of columns expected (%2%).");
        logger.Log(LogLevel::Debug, "Query succeeded");

        // "Field time %1% Alignment vector time %2%, num rows %3%" for every
        // row read, assembled from parts that change only with k; nothing of
        // it is built when the log drops Debug entries.
        const bool logRows = logger.Writes(LogLevel::Debug);
        // k is the grid row being filled. It starts at 1 because row 0 came from the prior
        // statement.
        std::size_t k = 1;
        const std::string rowCountText = ", num rows " + std::to_string(rows);
        std::string alignmentText;
        if (logRows) {
            alignmentText = " Alignment vector time " + FormatLocalTime(request.alignmentTimes[k]);
        }
        std::string entry;
        while (records.Next()) {
            const Time time = ReadFieldAsTime(records, 0, localTimes);
            if (logRows) {
                entry.assign("Field time ");
                entry.append(FormatLocalTime(time));
                entry.append(alignmentText);
                entry.append(rowCountText);
                logger.Log(LogLevel::Debug, entry);
            }
            // Rows with a time of zero or less are logged but otherwise skipped.
            if (time <= 0) {
                continue;
            }
            // A row at or before alignmentTimes[k] lands in row k, overwriting any earlier row
            // there. A later time advances k, and each newly entered row first takes a copy of the
            // one before it. For example, with grid 100, 110, 120 and rows at 105, 108 and 115:
            // 105 fills row 1, 108 overwrites it, and 115 moves k to 2, copies row 1 into row 2,
            // then writes row 2.
            while (time > request.alignmentTimes[k]) {
                if (++k >= rows) {
                    // Returning here skips the final loop, since every grid row has already been
                    // entered and carried forward.
                    return;  // past the last grid time: the rest is not read
                }
                CarryForward(matrix, k, columnIndexes);
                if (logRows) {
                    alignmentText = " Alignment vector time " + FormatLocalTime(request.alignmentTimes[k]);
                }
            }
            WriteRow(logger, records, request.firstValueColumn, columnIndexes, matrix[k], localTimes);
        }
        // Grid rows after the last one entered take the last values read.
        for (std::size_t r = k + 1; r < rows; ++r) {
            CarryForward(matrix, r, columnIndexes);
        }
    } catch (const DatabaseError& error) {
        throw Exception(ClosedMessage("RetrieveMatData::Fetch Exception caught: %1%. The connection was closed.",
                                      *request.database, error));
    }
}

}  // namespace tessel
