/*
 * Builds the host's view of one open connection. Open makes it in shared ownership, then registers
 * a borrowed handle for every node and each of its tags, each an aliasing pointer that shares the
 * HostConnection's lifetime. The handles are recorded in nodeHandles_ and in each HostNode's
 * tagHandles, so RetireHandles can remove them on a failed registration, on closing, or in the
 * destructor.
 */
#include "interface/HostConnection.h"

namespace tessel {

std::shared_ptr<HostConnection> HostConnection::Open(std::unique_ptr<Connection> connection)
{
    auto host = std::make_shared<HostConnection>(std::move(connection));
    // Registration runs after construction because the aliasing pointers need the object's own
    // control block; if it throws, host is destroyed as the exception leaves.
    host->RegisterTree(host);
    return host;
}

HostConnection::HostConnection(std::unique_ptr<Connection> connection) : connection_(std::move(connection))
{
    // Sized once, so the addresses registered later never move.
    nodes_.resize(connection_->NodeCount());
    // Reserved here so the push at the end of each node cannot reallocate, and so cannot fail once
    // that node's handle is taken.
    nodeHandles_.reserve(nodes_.size());
}

HostConnection::~HostConnection()
{
    RetireHandles();
}

void HostConnection::RegisterTree(const std::shared_ptr<HostConnection>& self)
{
    HandleTable& table = HandleTable::Instance();
    // Each list is sized before its handles are taken, so that no handle is
    // registered without being recorded for retirement.
    std::uint32_t pendingNode = 0;
    try {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            HostNode& hostNode = nodes_[i];
            hostNode.node = &connection_->NodeAt(i);
            pendingNode = table.AddBorrowed(HandleKind::Node, std::shared_ptr<HostNode>(self, &hostNode));
            const std::size_t tagCount = hostNode.node->TagCount();
            hostNode.tagHandles.reserve(tagCount);
            for (std::size_t t = 0; t < tagCount; ++t) {
                Tag* tag = &hostNode.node->TagAt(t);
                hostNode.tagHandles.push_back(table.AddBorrowed(HandleKind::Tag, std::shared_ptr<Tag>(self, tag)));
            }
            nodeHandles_.push_back(pendingNode);
            pendingNode = 0;
        }
    } catch (...) {
        // A node handle taken but not yet pushed is invisible to RetireHandles, so it is removed
        // here.
        if (pendingNode != 0) {
            table.Remove(HandleKind::Node, pendingNode);
        }
        RetireHandles();
        throw;
    }
}

void HostConnection::RetireHandles() noexcept
{
    // The exchange lets the retirement run once, whether it is first reached from a failed
    // registration, from the host's close or from the destructor.
    if (retired_.exchange(true)) {
        return;
    }
    HandleTable& table = HandleTable::Instance();
    for (const std::uint32_t node : nodeHandles_) {
        table.Remove(HandleKind::Node, node);
    }
    for (const HostNode& hostNode : nodes_) {
        for (const std::uint32_t tag : hostNode.tagHandles) {
            table.Remove(HandleKind::Tag, tag);
        }
    }
}

}  // namespace tessel
