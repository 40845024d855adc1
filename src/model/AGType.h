#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/OffsetGroup.h"

namespace tessel {

class Connection;
class Node;

// The parameters of a node kept in one data table: continuous (AG_C_DATA,
// split by offset group), discrete (AG_D_DATA) or replicate (AG_R_DATA).
// Only the three kinds below are ever made.
class AGType {
public:
    virtual ~AGType() = 0;

    AGType(const AGType&) = delete;
    AGType& operator=(const AGType&) = delete;

    Node& OwnerNode() const { return node_; }
    Connection& OwnerConnection() const;
    const std::string& TableName() const { return tableName_; }

    std::size_t OffsetGroupCount() const { return offsetGroups_.size(); }
    OffsetGroup& OffsetGroupAt(std::size_t index) const { return *offsetGroups_[index]; }

    // Group the entries by offset group and pass each group its share.
    void ReadCurrentData(ValueVector& values, const TagEntries& entries);
    void ReadHistoricalData(ResultMatrix& matrix, const TagEntries& entries, Time start, Time interval,
                            std::uint32_t rowCount);
    void ReadBatchData(ValueVector& values, const TagEntries& entries, const std::string& batch, Time time);
    // All entries go to the first offset group, ungrouped: only a replicate
    // group reads anything, and it has exactly one.
    void ReadDiscreteData(ResultMatrix& vectors, const TagEntries& entries, const std::string& batch, Time time);
    void WriteHistoricalData(const ValueVector& row, const TagEntries& entries, Time time);
    void WriteBatchData(const ValueVector& values, const TagEntries& entries, const std::string& batch, Time time);

protected:
    AGType(Node& node, std::string tableName) : node_(node), tableName_(std::move(tableName)) {}

    void AddOffsetGroup(std::string name);

private:
    Node& node_;
    std::string tableName_;
    std::vector<std::unique_ptr<OffsetGroup>> offsetGroups_;
};

// Continuous parameters: one offset group per distinct non-empty
// OFFSET_GROUP of the path, possibly none.
class AGTypeContinuous : public AGType {
public:
    explicit AGTypeContinuous(Node& node);
    ~AGTypeContinuous() override;
};

// Discrete parameters: one offset group with the empty name.
class AGTypeDiscrete : public AGType {
public:
    explicit AGTypeDiscrete(Node& node);
    ~AGTypeDiscrete() override;
};

// Replicate parameters: one offset group with the empty name.
class AGTypeDiscreteReplicate : public AGType {
public:
    explicit AGTypeDiscreteReplicate(Node& node);
    ~AGTypeDiscreteReplicate() override;
};

}  // namespace tessel
