#pragma once

#include <string>
#include <vector>

namespace tessel {

// One configured AG path: element agpath with Name, StartTimeField and
// StopTimeField.
struct AGPathEntry {
    std::string Name;
    std::string StartTimeField;
    std::string StopTimeField;

    friend bool operator==(const AGPathEntry& a, const AGPathEntry& b) {
        return a.Name == b.Name && a.StartTimeField == b.StartTimeField && a.StopTimeField == b.StopTimeField;
    }
    friend bool operator!=(const AGPathEntry& a, const AGPathEntry& b) { return !(a == b); }
};

// One configured discrete tag: element discretetag with Name, AGPath and
// GroupByReplicateID (kept as text).
struct DiscreteTagEntry {
    std::string AGPath;
    std::string Name;
    std::string GroupByReplicateID;

    friend bool operator==(const DiscreteTagEntry& a, const DiscreteTagEntry& b) {
        return a.AGPath == b.AGPath && a.Name == b.Name && a.GroupByReplicateID == b.GroupByReplicateID;
    }
    friend bool operator!=(const DiscreteTagEntry& a, const DiscreteTagEntry& b) { return !(a == b); }
};

// One element AggregatedBatchNode: the node name and its AG paths, in file
// order.
struct AggregatedBatchNodeEntry {
    std::string Name;
    std::vector<AGPathEntry> AGPaths;

    friend bool operator==(const AggregatedBatchNodeEntry& a, const AggregatedBatchNodeEntry& b) {
        return a.Name == b.Name && a.AGPaths == b.AGPaths;
    }
    friend bool operator!=(const AggregatedBatchNodeEntry& a, const AggregatedBatchNodeEntry& b) {
        return !(a == b);
    }
};

}  // namespace tessel
