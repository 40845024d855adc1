// The offset-group end of the writes: the adapter writes nothing to the
// database, it only records that a write reached the group.

#include "model/Connection.h"
#include "model/OffsetGroup.h"

namespace tessel {

void OffsetGroup::WriteHistoricalData(const ValueVector&, const TagEntries&, Time)
{
    OwnerConnection().Log().Log(LogLevel::Debug, "WriteHistoricalData was called, but is not implemented");
}

void OffsetGroup::WriteBatchData(const ValueVector&, const TagEntries&, const std::string&, Time)
{
    OwnerConnection().Log().Log(LogLevel::Debug, "WriteBatchData was called, but is not implemented");
}

}  // namespace tessel
