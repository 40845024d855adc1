// The request dispatch that every read shares: the connection groups the
// entries by node, each node by AG type, each AG type by offset group, and
// each offset group runs its statements for its share. Groups key on the
// objects themselves; every value goes to its entry's column, so the order
// in which groups are visited carries no meaning.

#include "model/AGType.h"
#include "model/Connection.h"
#include "model/Node.h"
#include "model/OffsetGroup.h"

namespace tessel {

namespace {

Node& NodeOf(const TagEntry& entry)
{
    return entry.tag->Group().OwnerNode();
}

AGType& TypeOf(const TagEntry& entry)
{
    return entry.tag->Group().Type();
}

OffsetGroup& GroupOf(const TagEntry& entry)
{
    return entry.tag->Group();
}

}  // namespace

std::unique_ptr<ValueVector> Connection::ReadCurrentData(const TagEntries& entries, std::size_t columnCount)
{
    auto values = std::make_unique<ValueVector>(columnCount);
    for (auto& [node, share] : GroupEntries<Node>(entries, NodeOf)) {
        node->ReadCurrentData(*values, share);
    }
    return values;
}

void Node::ReadCurrentData(ValueVector& values, const TagEntries& entries)
{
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

}  // namespace tessel
