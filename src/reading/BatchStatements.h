#pragma once

#include <string>

#include "database/TimeConversion.h"
#include "model/TagEntry.h"

namespace tessel {

class OffsetGroup;

// The batch read of a group's double tags, filtered on the last of them in
// request order: continuous groups read the batch's row at offset 0,
// discrete and replicate groups its parameter-set row. Both lead with one
// column (TIME or PS_DATE) before the values.
std::string ContinuousNumericBatchStatement(const OffsetGroup& group, const TagEntries& numericEntries,
                                            const std::string& batch);
std::string DiscreteNumericBatchStatement(const OffsetGroup& group, const TagEntries& numericEntries,
                                          const std::string& batch);

// The batch read of one string or date tag: the value column alone.
std::string ContinuousTextBatchStatement(const OffsetGroup& group, const TagEntry& entry, const std::string& batch);
std::string DiscreteTextBatchStatement(const OffsetGroup& group, const TagEntry& entry, const std::string& batch);

// The start and end timestamps of one batch of an AG path, read from the
// two discrete parameters that hold them.
std::string BatchTimesStatement(const std::string& batch, const std::string& path, const std::string& startField,
                                const std::string& stopField);

// The batches of an AG path that started at or before `to` and have not
// ended, or ended at or after `from`; the bounds are the stored texts that
// read as those times (LatestLocalTextAtOrBefore, EarliestLocalTextAtOrAfter).
std::string ActiveBatchesStatement(const std::string& path, const std::string& startField,
                                   const std::string& stopField, Time from, Time to);

}  // namespace tessel
