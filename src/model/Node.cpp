/*
 * Holds one AG path with its three AG types, built in a fixed order so that the discrete type sits
 * at index 1. Batch lookups go to that type's single offset group. Tag counting and tag indexing
 * walk the types and their groups in order.
 */
#include "model/Node.h"

#include <stdexcept>

namespace tessel {

Node::Node(Connection& connection, std::string name, std::string startTimeField, std::string stopTimeField)
    : connection_(connection), name_(std::move(name)), startTimeField_(std::move(startTimeField)),
      stopTimeField_(std::move(stopTimeField))
{
    // Each type sets up its groups as soon as it is made, using this node's name and connection,
    // which are already initialised.
    types_.push_back(std::make_unique<AGTypeContinuous>(*this));
    types_.push_back(std::make_unique<AGTypeDiscrete>(*this));
    types_.push_back(std::make_unique<AGTypeDiscreteReplicate>(*this));
}

Node::~Node() = default;

std::unique_ptr<ValueVector> Node::GetActiveBatches(Time from, Time to)
{
    auto batches = std::make_unique<ValueVector>();
    DiscreteGroup().GetActiveBatches(*batches, from, to);
    return batches;
}

void Node::GetBatchTimes(const std::string& batch, Time time, Time& start, Time& end)
{
    DiscreteGroup().GetBatchTimes(batch, time, start, end);
}

OffsetGroup& Node::DiscreteGroup() const
{
    return types_[1]->OffsetGroupAt(0);
}

std::size_t Node::TagCount() const
{
    std::size_t count = 0;
    for (const auto& type : types_) {
        for (std::size_t group = 0; group < type->OffsetGroupCount(); ++group) {
            count += type->OffsetGroupAt(group).TagCount();
        }
    }
    return count;
}

Tag& Node::TagAt(std::size_t index) const
{
    for (const auto& type : types_) {
        for (std::size_t group = 0; group < type->OffsetGroupCount(); ++group) {
            OffsetGroup& offsetGroup = type->OffsetGroupAt(group);
            // The index is made local to each group. Example: with continuous groups of 3 and 2
            // tags and index 6, subtracting 3 leaves 3, subtracting 2 leaves 1, and TagAt(1) of
            // the discrete group answers.
            if (index < offsetGroup.TagCount()) {
                return offsetGroup.TagAt(index);
            }
            index -= offsetGroup.TagCount();
        }
    }
    throw std::out_of_range("Node::TagAt: index not below the tag count");
}

}  // namespace tessel
