// The current read of one offset group.

#include <boost/format.hpp>

#include <stdexcept>

#include "common/Exception.h"
#include "database/QueryRequest.h"
#include "model/Connection.h"
#include "model/OffsetGroup.h"
#include "reading/ReadStatements.h"

namespace tessel {

// Fills `values` with a current value per requested tag. All double tags share one statement, and
// each string or date tag gets a statement of its own, so a read of n such tags sends at most n+1
// statements. Every fetch reads the connection's local-times setting.
void OffsetGroup::ReadCurrentData(ValueVector& values, const TagEntries& entries)
{
    Connection& connection = OwnerConnection();
    try {
        // If the database cannot be opened, or there are no entries, `values` is left as it was
        // and no failure is reported.
        if (!connection.OpenDatabase() || entries.empty()) {
            return;
        }
        TagEntries numeric;
        TagEntries text;
        SplitNumericEntries(entries, numeric, text);
        const bool localTimes = connection.Settings().LocalTimes();
        if (!numeric.empty()) {
            RetrieveVecData(connection.Log(),
                            QueryRequest::Plain(connection.Db(), CurrentNumericStatement(*this, numeric), 0), values,
                            ColumnsOf(numeric), localTimes);
        }
        for (const TagEntry& entry : text) {
            RetrieveVecData(connection.Log(),
                            QueryRequest::Plain(connection.Db(), CurrentTextStatement(*this, entry), 0), values,
                            {entry.column}, localTimes);
        }
    } catch (const Exception& error) {
        // Only the tessel Exception is caught here. It is logged with its message and rethrown as
        // std::runtime_error, so the caller sees one failure type; any other exception passes
        // through unchanged.
        connection.Log().Log(LogLevel::Error,
                             (boost::format("OffsetGroup::ReadCurrentData: Exception caught: %1%") % error.Message()).str());
        throw std::runtime_error("OffsetGroup::ReadCurrentData failed");
    }
}

}  // namespace tessel
