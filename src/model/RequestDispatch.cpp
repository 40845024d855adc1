// The request dispatch that every read and write shares: the connection
// groups the entries by node, each node by AG type, each AG type by offset
// group (the discrete read hands a type's entries to its first group), and
// each offset group runs its statements for its share. Groups key on the
// objects themselves; every value goes to its entry's column, so the order
// in which groups are visited carries no meaning.

#include "model/AGType.h"
#include "model/Connection.h"
#include "model/Node.h"
#include "model/OffsetGroup.h"

namespace tessel {

namespace {

// entry.tag must not be null, yet a default-constructed TagEntry holds nullptr.
Node& NodeOf(const TagEntry& entry)
{
    // The path runs from the tag to its group, then to the group's AG type, then to the node. The
    // key is therefore the node object itself.
    return entry.tag->Group().OwnerNode();
}

AGType& TypeOf(const TagEntry& entry)
{
    return entry.tag->Group().Type();
}

// Grouping by the owning group means that two entries for the same tag land in one share, in
// request order.
OffsetGroup& GroupOf(const TagEntry& entry)
{
    return entry.tag->Group();
}

}  // namespace

std::unique_ptr<ValueVector> Connection::ReadCurrentData(const TagEntries& entries, std::size_t columnCount)
{
    // The vector is sized by the caller's column count, not by the number of entries, so columns
    // that no entry names are left as constructed.
    auto values = std::make_unique<ValueVector>(columnCount);
    // Each pair holds a node and its entries in request order. An empty request yields no pairs
    // and returns the vector untouched.
    for (auto& [node, share] : GroupEntries<Node>(entries, NodeOf)) {
        node->ReadCurrentData(*values, share);
    }
    return values;
}

void Node::ReadCurrentData(ValueVector& values, const TagEntries& entries)
{
    // This narrows the node's share to one share per AG type. Each AG type in turn narrows its
    // share by offset group.
    for (auto& [type, share] : GroupEntries<AGType>(entries, TypeOf)) {
        type->ReadCurrentData(values, share);
    }
}

void AGType::ReadCurrentData(ValueVector& values, const TagEntries& entries)
{
    for (auto& [group, share] : GroupEntries<OffsetGroup>(entries, GroupOf)) {
        group->ReadCurrentData(values, share);
    }
}

ResultMatrix Connection::ReadHistoricalData(const TagEntries& entries, std::size_t columnCount, Time start,
                                            Time interval, std::uint32_t rowCount)
{
    // The matrix has rowCount rows of columnCount cells each. Every node writes into this same
    // matrix, so no merging step follows.
    ResultMatrix matrix(rowCount, ValueVector(columnCount));
    for (auto& [node, share] : GroupEntries<Node>(entries, NodeOf)) {
        node->ReadHistoricalData(matrix, share, start, interval, rowCount);
    }
    return matrix;
}

void Node::ReadHistoricalData(ResultMatrix& matrix, const TagEntries& entries, Time start, Time interval,
                              std::uint32_t rowCount)
{
    for (auto& [type, share] : GroupEntries<AGType>(entries, TypeOf)) {
        type->ReadHistoricalData(matrix, share, start, interval, rowCount);
    }
}

void AGType::ReadHistoricalData(ResultMatrix& matrix, const TagEntries& entries, Time start, Time interval,
                                std::uint32_t rowCount)
{
    for (auto& [group, share] : GroupEntries<OffsetGroup>(entries, GroupOf)) {
        group->ReadHistoricalData(matrix, share, start, interval, rowCount);
    }
}

std::unique_ptr<ValueVector> Connection::ReadBatchData(const TagEntries& entries, std::size_t columnCount,
                                                       const std::string& batch, Time time)
{
    auto values = std::make_unique<ValueVector>(columnCount);
    for (auto& [node, share] : GroupEntries<Node>(entries, NodeOf)) {
        node->ReadBatchData(*values, share, batch, time);
    }
    return values;
}

void Node::ReadBatchData(ValueVector& values, const TagEntries& entries, const std::string& batch, Time time)
{
    for (auto& [type, share] : GroupEntries<AGType>(entries, TypeOf)) {
        type->ReadBatchData(values, share, batch, time);
    }
}

void AGType::ReadBatchData(ValueVector& values, const TagEntries& entries, const std::string& batch, Time time)
{
    for (auto& [group, share] : GroupEntries<OffsetGroup>(entries, GroupOf)) {
        group->ReadBatchData(values, share, batch, time);
    }
}

ResultMatrix Connection::ReadDiscreteData(const TagEntries& entries, std::size_t columnCount,
                                          const std::string& batch, Time time)
{
    // The matrix holds one vector per column rather than one per row. The discrete read appends
    // replicate values to these vectors, so their lengths can differ.
    ResultMatrix vectors(columnCount);
    for (auto& [node, share] : GroupEntries<Node>(entries, NodeOf)) {
        node->ReadDiscreteData(vectors, share, batch, time);
    }
    return vectors;
}

void Node::ReadDiscreteData(ResultMatrix& vectors, const TagEntries& entries, const std::string& batch, Time time)
{
    for (auto& [type, share] : GroupEntries<AGType>(entries, TypeOf)) {
        type->ReadDiscreteData(vectors, share, batch, time);
    }
}

// This is the only level that does not split by offset group. The type's whole share goes to a
// single group.
void AGType::ReadDiscreteData(ResultMatrix& vectors, const TagEntries& entries, const std::string& batch, Time time)
{
    // Entries exist only for types whose groups hold their tags, so a first
    // group is there whenever there is something to pass.
    if (!entries.empty() && !offsetGroups_.empty()) {
        // The first group receives all of the type's entries, even when some of their tags belong
        // to another group of the type.
        offsetGroups_.front()->ReadDiscreteData(vectors, entries, batch, time);
    }
}

// Writes take no column count. The same row is passed unchanged down to every group.
void Connection::WriteHistoricalData(const TagEntries& entries, const ValueVector& row, Time time)
{
    for (auto& [node, share] : GroupEntries<Node>(entries, NodeOf)) {
        node->WriteHistoricalData(row, share, time);
    }
}

void Node::WriteHistoricalData(const ValueVector& row, const TagEntries& entries, Time time)
{
    for (auto& [type, share] : GroupEntries<AGType>(entries, TypeOf)) {
        type->WriteHistoricalData(row, share, time);
    }
}

void AGType::WriteHistoricalData(const ValueVector& row, const TagEntries& entries, Time time)
{
    for (auto& [group, share] : GroupEntries<OffsetGroup>(entries, GroupOf)) {
        group->WriteHistoricalData(row, share, time);
    }
}

void Connection::WriteBatchData(const TagEntries& entries, const ValueVector& values, const std::string& batch,
                                Time time)
{
    // Nodes are visited in the order of their first entry in the request, and the same holds for
    // types and groups further down.
    for (auto& [node, share] : GroupEntries<Node>(entries, NodeOf)) {
        node->WriteBatchData(values, share, batch, time);
    }
}

void Node::WriteBatchData(const ValueVector& values, const TagEntries& entries, const std::string& batch, Time time)
{
    for (auto& [type, share] : GroupEntries<AGType>(entries, TypeOf)) {
        type->WriteBatchData(values, share, batch, time);
    }
}

void AGType::WriteBatchData(const ValueVector& values, const TagEntries& entries, const std::string& batch,
                            Time time)
{
    for (auto& [group, share] : GroupEntries<OffsetGroup>(entries, GroupOf)) {
        group->WriteBatchData(values, share, batch, time);
    }
}

}  // namespace tessel
