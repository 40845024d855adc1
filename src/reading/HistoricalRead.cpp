// The historical read of one offset group: prior and range statements laid
// onto the time grid.

#include <boost/format.hpp>

#include <stdexcept>

#include "common/Exception.h"
#include "database/QueryRequest.h"
#include "model/Connection.h"
#include "model/OffsetGroup.h"
#include "reading/ReadStatements.h"

namespace tessel {

namespace {

void RunGridFetch(Connection& connection, const HistoricalStatements& statements, ResultMatrix& matrix,
                  const TagEntries& entries, Time start, Time interval, std::uint32_t rowCount)
{
    RetrieveMatData(connection.Log(),
                    QueryRequest::TimeGrid(connection.Db(), statements.range, 1, start, rowCount, interval,
                                           statements.prior),
                    matrix, ColumnsOf(entries), connection.Settings().LocalTimes());
}

}  // namespace

void OffsetGroup::ReadHistoricalData(ResultMatrix& matrix, const TagEntries& entries, Time start, Time interval,
                                     std::uint32_t rowCount)
{
    if (rowCount == 0) {
        return;
    }
    Connection& connection = OwnerConnection();
    try {
        if (!connection.OpenDatabase() || entries.empty()) {
            return;
        }
        // The stored texts of the window: those that read as times after the
        // start and up to its end. Outside a repeated hour these are the two
        // times' own texts; in one, the texts of both passes are covered, and
        // the fetch places each row by the time its text reads as.
        const std::string startText = LatestLocalTextAtOrBefore(start);
        const std::string endText = LatestLocalTextAtOrBefore(start + static_cast<Time>(rowCount) * interval);
        if (!name_.empty()) {
            TagEntries numeric;
            TagEntries text;
            SplitNumericEntries(entries, numeric, text);
            if (!numeric.empty()) {
                RunGridFetch(connection, ContinuousNumericHistoricalStatements(*this, numeric, startText, endText),
                             matrix, numeric, start, interval, rowCount);
            }
            for (const TagEntry& entry : text) {
                RunGridFetch(connection, ContinuousTextHistoricalStatements(*this, entry, startText, endText), matrix,
                             {entry}, start, interval, rowCount);
            }
        } else {
            for (const TagEntry& entry : entries) {
                RunGridFetch(connection, DiscreteHistoricalStatements(*this, entry, startText, endText), matrix,
                             {entry}, start, interval, rowCount);
            }
        }
    } catch (const Exception& error) {
        connection.Log().Log(
            LogLevel::Error,
            (boost::format("OffsetGroup::ReadHistoricalData: Exception caught: %1%") % error.Message()).str());
        throw std::runtime_error("OffsetGroup::ReadHistoricalData failed");
    }
}

}  // namespace tessel
