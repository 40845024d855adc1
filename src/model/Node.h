#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/AGType.h"

namespace tessel {

class Connection;

// One AG path of the database with the tags of its three AG types.
class Node {
public:
    // Builds the continuous, discrete and replicate types in this order, each
    // finding its tags at once. Throws Exception on a database error.
    Node(Connection& connection, std::string name, std::string startTimeField, std::string stopTimeField);
    virtual ~Node();

    // The batches active between two times, as one text cell per batch
    // (identifier, NUL, start, NUL, end); the caller owns the vector. Throws
    // std::runtime_error after logging a failure.
    virtual std::unique_ptr<ValueVector> GetActiveBatches(Time from, Time to);

    // Sets start and end when the batch is found (end -1 while it runs) and
    // leaves them untouched otherwise. `time` enters no query. Throws
    // std::runtime_error after logging a failure.
    virtual void GetBatchTimes(const std::string& batch, Time time, Time& start, Time& end);

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Connection& OwnerConnection() const { return connection_; }
    const std::string& Name() const { return name_; }
    const std::string& StartTimeField() const { return startTimeField_; }
    const std::string& StopTimeField() const { return stopTimeField_; }

    std::size_t TypeCount() const { return types_.size(); }
    AGType& TypeAt(std::size_t index) const { return *types_[index]; }

    // Tags in order: the continuous groups' tags, then the discrete, then the
    // replicate tags. TagAt throws std::out_of_range for an index not below
    // TagCount().
    std::size_t TagCount() const;
    Tag& TagAt(std::size_t index) const;

    // Group the entries by AG type and pass each type its share.
    void ReadCurrentData(ValueVector& values, const TagEntries& entries);
    void ReadHistoricalData(ResultMatrix& matrix, const TagEntries& entries, Time start, Time interval,
                            std::uint32_t rowCount);
    void ReadBatchData(ValueVector& values, const TagEntries& entries, const std::string& batch, Time time);
    void ReadDiscreteData(ResultMatrix& vectors, const TagEntries& entries, const std::string& batch, Time time);

    // Group the entries like a read; the offset groups only log the call.
    void WriteHistoricalData(const ValueVector& row, const TagEntries& entries, Time time);
    void WriteBatchData(const ValueVector& values, const TagEntries& entries, const std::string& batch, Time time);

private:
    // The one offset group of the discrete type: it knows the batches.
    OffsetGroup& DiscreteGroup() const;

    Connection& connection_;
    std::string name_;
    std::string startTimeField_;
    std::string stopTimeField_;
    std::vector<std::unique_ptr<AGType>> types_;
};

}  // namespace tessel
