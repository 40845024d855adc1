// The batch read of one offset group: the first row of each statement.

#include <boost/format.hpp>

#include <stdexcept>

#include "common/Exception.h"
#include "database/QueryRequest.h"
#include "model/Connection.h"
#include "model/OffsetGroup.h"
#include "reading/BatchStatements.h"
#include "reading/ReadStatements.h"

namespace tessel {

void OffsetGroup::ReadBatchData(ValueVector& values, const TagEntries& entries, const std::string& batch, Time)
{
    Connection& connection = OwnerConnection();
    try {
        // A database that does not open, or an empty entry list, leaves values as they were.
        if (!connection.OpenDatabase() || entries.empty()) {
            return;
        }
        TagEntries numeric;
        TagEntries text;
        SplitNumericEntries(entries, numeric, text);
        // A non-empty name_ selects the continuous statements, an empty one the discrete ones.
        const bool continuous = !name_.empty();
        const bool localTimes = connection.Settings().LocalTimes();
        if (!numeric.empty()) {
            // One leading column, TIME or PS_DATE, before the values.
            const std::string statement = continuous ? ContinuousNumericBatchStatement(*this, numeric, batch)
                                                     : DiscreteNumericBatchStatement(*this, numeric, batch);
            // All numeric tags share one statement; each string or date tag then gets its own,
            // whose only column is the value.
            RetrieveVecData(connection.Log(), QueryRequest::Plain(connection.Db(), statement, 1), values,
                            ColumnsOf(numeric), localTimes);
        }
        for (const TagEntry& entry : text) {
            const std::string statement = continuous ? ContinuousTextBatchStatement(*this, entry, batch)
                                                     : DiscreteTextBatchStatement(*this, entry, batch);
            RetrieveVecData(connection.Log(), QueryRequest::Plain(connection.Db(), statement, 0), values,
                            {entry.column}, localTimes);
        }
    } catch (const Exception& error) {
        connection.Log().Log(LogLevel::Error,
                             (boost::format("OffsetGroup::ReadBatchData: Exception caught: %1%") % error.Message()).str());
        throw std::runtime_error("OffsetGroup::ReadBatchData failed");
    }
}

}  // namespace tessel
