#pragma once

#include <string>
#include <vector>

#include "model/TagEntry.h"

namespace tessel {

class OffsetGroup;

// The statements of the current read of a group's double tags; empty when
// the group has none. Continuous groups tie every double tag to the end
// timestamp of the last one in request order; discrete and replicate groups
// read the parameter set with the latest PS_DATE.
std::string CurrentNumericStatement(const OffsetGroup& group, const TagEntries& numericEntries);

// The current read of one string or date tag of the group.
std::string CurrentTextStatement(const OffsetGroup& group, const TagEntry& entry);

// A prior statement (the last row at or before the start) and a range
// statement (the rows after the start up to the window's end).
struct HistoricalStatements {
    std::string prior;
    std::string range;
};

// All double tags of a continuous group in one pair, filtered on the last of
// them in request order.
HistoricalStatements ContinuousNumericHistoricalStatements(const OffsetGroup& group, const TagEntries& numericEntries,
                                                           const std::string& startText, const std::string& endText);

// One string or date tag of a continuous group.
HistoricalStatements ContinuousTextHistoricalStatements(const OffsetGroup& group, const TagEntry& entry,
                                                        const std::string& startText, const std::string& endText);

// One tag of a discrete or replicate group, timed by the date values of its
// batch.
HistoricalStatements DiscreteHistoricalStatements(const OffsetGroup& group, const TagEntry& entry,
                                                  const std::string& startText, const std::string& endText);

// Splits a group's entries into double tags and the others, order kept.
void SplitNumericEntries(const TagEntries& entries, TagEntries& numeric, TagEntries& text);

}  // namespace tessel
