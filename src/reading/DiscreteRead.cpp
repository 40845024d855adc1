// The discrete read of one offset group: the replicate values of each tag in
// a batch, appended while the rows stream in.

#include <boost/format.hpp>

#include "database/FieldConversion.h"
#include "database/RecordSet.h"
#include "model/AGType.h"
#include "model/Connection.h"
#include "model/OffsetGroup.h"
#include "reading/DatabaseWorkGuard.h"
#include "reading/DiscreteStatements.h"

namespace tessel {

void OffsetGroup::ReadDiscreteData(ResultMatrix& vectors, const TagEntries& entries, const std::string& batch, Time)
{
    Connection& connection = OwnerConnection();
    GuardDatabaseWork(connection, "OffsetGroup::ReadDiscreteData", [&] {
        if (!connection.OpenDatabase() || entries.empty() || type_.TableName() != "AG_R_DATA") {
            return;
        }
        Logger& log = connection.Log();
        for (const TagEntry& entry : entries) {
            const std::string query = ReplicateValuesStatement(*this, entry, batch);
            log.Log(LogLevel::Information,
                    (boost::format("OffsetGroup::ReadDiscreteData: Executing query: %1%") % query).str());
            RecordSet records(connection.Db(), query);
            ValueVector& values = vectors[entry.column];
            while (records.Next()) {
                // NULL and other kinds read as 0: every row gives a value.
                const float value = ReadFieldAsFloat(records, 0);
                log.Log(LogLevel::Information,
                        (boost::format("OffsetGroup::ReadDiscreteData: Value: %1%") % value).str());
                values.AppendFloat(value);
            }
        }
    });
}

}  // namespace tessel
