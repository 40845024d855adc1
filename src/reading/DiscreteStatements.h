#pragma once

#include <string>

#include "model/TagEntry.h"

namespace tessel {

class OffsetGroup;

// The replicate values of one tag in a batch: one average per replicate
// group, ordered by the group identifier read as an integer, when the tag
// has a GroupByReplicateID; otherwise every stored value.
std::string ReplicateValuesStatement(const OffsetGroup& group, const TagEntry& entry, const std::string& batch);

}  // namespace tessel
