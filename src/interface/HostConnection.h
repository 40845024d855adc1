#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "interface/HandleTable.h"
#include "model/Connection.h"

namespace tessel {

// A node as the host holds it: the node and the handles of its tags, in the
// node's tag order.
struct HostNode {
    Node* node = nullptr;
    std::vector<std::uint32_t> tagHandles;
};

// A connection as the host holds it: the tree, and the handles of its nodes
// and tags. Node and tag handles are borrowed from the connection: a call
// that found one keeps the whole connection alive until it returns, and they
// are retired when the connection is closed, so none outlives what it names.
class HostConnection {
public:
    // Builds the host's view of a connection and registers every node and
    // tag; throws HandleTableFull, having retired what it registered.
    static std::shared_ptr<HostConnection> Open(std::unique_ptr<Connection> connection);

    explicit HostConnection(std::unique_ptr<Connection> connection);
    ~HostConnection();

    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;

    Connection& Get() { return *connection_; }
    std::size_t NodeCount() const { return nodeHandles_.size(); }
    std::uint32_t NodeHandle(std::size_t index) const { return nodeHandles_[index]; }

    // Retires the node and tag handles: the host's closing of the connection.
    // Calls that already found them finish on the objects.
    void RetireHandles() noexcept;

private:
    void RegisterTree(const std::shared_ptr<HostConnection>& self);

    std::unique_ptr<Connection> connection_;
    std::vector<HostNode> nodes_;
    // The handles registered so far; a node's handle is here only once its
    // tags' handles are in its HostNode.
    std::vector<std::uint32_t> nodeHandles_;
    std::atomic<bool> retired_{false};
};

inline std::shared_ptr<HostConnection> FindConnection(std::uint32_t handle)
{
    return HandleTable::Instance().Find<HostConnection>(HandleKind::Connection, handle);
}

inline std::shared_ptr<HostNode> FindNode(std::uint32_t handle)
{
    return HandleTable::Instance().Find<HostNode>(HandleKind::Node, handle);
}

inline std::shared_ptr<Tag> FindTag(std::uint32_t handle)
{
    return HandleTable::Instance().Find<Tag>(HandleKind::Tag, handle);
}

}  // namespace tessel
