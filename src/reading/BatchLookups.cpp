// The batch answers of an ordinary node, given by the offset group of its
// discrete type for the node's AG path and field names.

#include "model/Connection.h"
#include "model/Node.h"
#include "model/OffsetGroup.h"
#include "reading/BatchQueries.h"
#include "reading/DatabaseWorkGuard.h"

namespace tessel {

void OffsetGroup::GetActiveBatches(ValueVector& batches, Time from, Time to)
{
    Connection& connection = OwnerConnection();
    GuardDatabaseWork(connection, "OffsetGroup::GetActiveBatches", [&] {
        if (!connection.OpenDatabase()) {
            return;
        }
        const Node& node = OwnerNode();
        QueryActiveBatches("OffsetGroup", node.Name(), node.StartTimeField(), node.StopTimeField(), connection,
                           from, to, batches);
    });
}

void OffsetGroup::GetBatchTimes(const std::string& batch, Time, Time& start, Time& end)
{
    Connection& connection = OwnerConnection();
    GuardDatabaseWork(connection, "OffsetGroup::GetBatchTimes", [&] {
        if (!connection.OpenDatabase()) {
            return;
        }
        const Node& node = OwnerNode();
        QueryBatchTimes("OffsetGroup", batch, node.Name(), node.StartTimeField(), node.StopTimeField(), connection,
                        start, end);
    });
}

}  // namespace tessel
