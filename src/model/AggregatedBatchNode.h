#pragma once

#include <string>
#include <vector>

#include "configuration/ConfigurationEntries.h"
#include "model/Node.h"

namespace tessel {

// A configured node that answers batch times and active batches across
// several AG paths, each with its own start and stop field names. Its own
// name stands in the place of an AG path, so it has tags only when a path of
// that very name exists.
class AggregatedBatchNode : public Node {
public:
    AggregatedBatchNode(Connection& connection, std::string name, std::vector<AGPathEntry> paths);
    ~AggregatedBatchNode() override;

    // The active batches of every path, path by path in configuration
    // order: a batch found through two paths is listed twice.
    std::unique_ptr<ValueVector> GetActiveBatches(Time from, Time to) override;

    // The times from the first path, in configuration order, that knows the
    // batch.
    void GetBatchTimes(const std::string& batch, Time time, Time& start, Time& end) override;

private:
    std::vector<AGPathEntry> paths_;
};

}  // namespace tessel
