#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/QueryRequest.h"
#include "database/TimeConversion.h"
#include "model/Tag.h"
#include "model/TagEntry.h"

namespace tessel {

class AGType;
class Connection;
class Node;

// The tags of one AG type that share an offset group (the continuous type)
// or all the tags of the type (discrete and replicate: the empty name). It is
// also the unit that runs the read statements for its tags.
class OffsetGroup {
public:
    // Finds the group's tags in the parameter catalogue. Throws Exception
    // (after closing the database) on a database error.
    OffsetGroup(AGType& type, std::string name);
    ~OffsetGroup();

    OffsetGroup(const OffsetGroup&) = delete;
    OffsetGroup& operator=(const OffsetGroup&) = delete;

    AGType& Type() const { return type_; }
    Node& OwnerNode() const;
    Connection& OwnerConnection() const;
    const std::string& Name() const { return name_; }

    std::size_t TagCount() const { return tags_.size(); }
    Tag& TagAt(std::size_t index) const { return *tags_[index]; }

    // The reads: each runs the group's statements for its entries and writes
    // into the entries' cells. A failure is logged in the connection's log
    // and raised as std::runtime_error.
    void ReadCurrentData(ValueVector& values, const TagEntries& entries);
    void ReadHistoricalData(ResultMatrix& matrix, const TagEntries& entries, Time start, Time interval,
                            std::uint32_t rowCount);
    void ReadBatchData(ValueVector& values, const TagEntries& entries, const std::string& batch, Time time);
    // Appends every replicate value of each entry's tag in the batch to the
    // vector of the entry's column; groups of other tables read nothing.
    void ReadDiscreteData(ResultMatrix& vectors, const TagEntries& entries, const std::string& batch, Time time);

    // The batch answers of a node, through the group of its discrete type.
    // Failures are logged and raised as std::runtime_error; a database error
    // closes the database first.
    void GetActiveBatches(ValueVector& batches, Time from, Time to);
    void GetBatchTimes(const std::string& batch, Time time, Time& start, Time& end);

    // Writing is not carried out: each only logs that it was called.
    void WriteHistoricalData(const ValueVector& row, const TagEntries& entries, Time time);
    void WriteBatchData(const ValueVector& values, const TagEntries& entries, const std::string& batch, Time time);

private:
    void DiscoverTags();

    AGType& type_;
    std::string name_;
    std::vector<std::unique_ptr<Tag>> tags_;
};

}  // namespace tessel
