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

private:
    Connection& connection_;
    std::string name_;
    std::string startTimeField_;
    std::string stopTimeField_;
    std::vector<std::unique_ptr<AGType>> types_;
};

}  // namespace tessel
