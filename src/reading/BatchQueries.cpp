/*
 * Runs the two batch queries on the connection's database and turns their rows into results:
 * active batches become text cells of a ValueVector, and one batch's row fills start and end
 * times. Each routine builds its SQL with the statement builders, logs it before running it and
 * logs its completion afterwards. Times are read in local or UTC form as the connection's settings
 * say. Column 0 holds the batch identifier, columns 1 and 2 its start and end.
 */
#include "reading/BatchQueries.h"

#include <boost/format.hpp>

#include <set>
#include <tuple>

#include "database/FieldConversion.h"
#include "database/RecordSet.h"
#include "common/ValueVector.h"
#include "model/Connection.h"
#include "reading/BatchStatements.h"

namespace tessel {

namespace {

// The cell is identifier, NUL, start, NUL, end, with each time written by std::to_string.
std::string ActiveBatchCell(const std::string& identifier, Time start, Time end)
{
    std::string cell = identifier;
    cell += '\0';
    cell += std::to_string(start);
    cell += '\0';
    cell += std::to_string(end);
    return cell;
}

}  // namespace

void QueryActiveBatches(const char* className, const std::string& path, const std::string& startField,
                        const std::string& stopField, Connection& connection, Time from, Time to,
                        ValueVector& batches)
{
    Logger& log = connection.Log();
    const std::string query = ActiveBatchesStatement(path, startField, stopField, from, to);
    log.Log(LogLevel::Information,
            (boost::format("%1%::GetActiveBatches: Executing query: %2%") % className % query).str());
    const bool localTimes = connection.Settings().LocalTimes();
    RecordSet records(connection.Db(), query);
    // The statement has no DISTINCT: the server returns a batch once for each
    // of its discrete parameters.
    std::set<std::tuple<std::string, Time, Time>> appended;
    while (records.Next()) {
        std::string identifier = ReadFieldAsText(records, 0);
        const Time start = ReadFieldAsTime(records, 1, localTimes);
        const Time end = ReadFieldAsTime(records, 2, localTimes);
        // emplace reports a new key only the first time an (identifier, start, end) triple
        // appears, so three rows for a batch with three discrete parameters append one cell.
        if (appended.emplace(identifier, start, end).second) {
            batches.AppendText(ActiveBatchCell(identifier, start, end));
        }
    }
    log.Log(LogLevel::Debug, (boost::format("%1%::GetActiveBatches: Query completed") % className).str());
}

bool QueryBatchTimes(const char* className, const std::string& batch, const std::string& path,
                     const std::string& startField, const std::string& stopField, Connection& connection,
                     Time& start, Time& end)
{
    Logger& log = connection.Log();
    const std::string query = BatchTimesStatement(batch, path, startField, stopField);
    log.Log(LogLevel::Information,
            (boost::format("%1%::GetBatchTimes: Executing query: %2%") % className % query).str());
    RecordSet records(connection.Db(), query);
    // Only the first matching row is read; with no row the caller's start and end keep their
    // values.
    if (!records.Next()) {
        log.Log(LogLevel::Debug,
                (boost::format("%1%::GetBatchTimes: Query completed, did NOT find batch times in AG path: %2%") %
                 className % path)
                    .str());
        return false;
    }
    const bool localTimes = connection.Settings().LocalTimes();
    start = ReadFieldAsTime(records, 1, localTimes);
    end = ReadFieldAsTime(records, 2, localTimes);
    log.Log(LogLevel::Debug,
            (boost::format("%1%::GetBatchTimes: Query completed, found batch times in AG path: %2%") % className %
             path)
                .str());
    return true;
}

}  // namespace tessel
