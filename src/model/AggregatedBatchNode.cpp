/*
 * Answers batch questions for a node that spans several configured AG paths, passing each path's
 * own start and stop field names to the shared batch queries. Each call runs its work inside
 * GuardDatabaseWork under the method's name and first opens the database. When the database does
 * not open, the batch list stays empty, or start and end stay as the caller gave them.
 */
#include "model/AggregatedBatchNode.h"

#include "model/Connection.h"
#include "reading/BatchQueries.h"
#include "reading/DatabaseWorkGuard.h"

namespace tessel {

AggregatedBatchNode::AggregatedBatchNode(Connection& connection, std::string name, std::vector<AGPathEntry> paths)
    : Node(connection, std::move(name), std::string(), std::string()), paths_(std::move(paths))
{
}

AggregatedBatchNode::~AggregatedBatchNode() = default;

std::unique_ptr<ValueVector> AggregatedBatchNode::GetActiveBatches(Time from, Time to)
{
    auto batches = std::make_unique<ValueVector>();
    Connection& connection = OwnerConnection();
    GuardDatabaseWork(connection, "AggregatedBatchNode::GetActiveBatches", [&] {
        if (!connection.OpenDatabase()) {
            return;
        }
        for (const AGPathEntry& path : paths_) {
            QueryActiveBatches("AggregatedBatchNode", path.Name, path.StartTimeField, path.StopTimeField, connection,
                               from, to, *batches);
        }
    });
    return batches;
}

void AggregatedBatchNode::GetBatchTimes(const std::string& batch, Time, Time& start, Time& end)
{
    Connection& connection = OwnerConnection();
    GuardDatabaseWork(connection, "AggregatedBatchNode::GetBatchTimes", [&] {
        if (!connection.OpenDatabase()) {
            return;
        }
        for (const AGPathEntry& path : paths_) {
            if (QueryBatchTimes("AggregatedBatchNode", batch, path.Name, path.StartTimeField, path.StopTimeField,
                                connection, start, end)) {
                return;
            }
        }
    });
}

}  // namespace tessel
