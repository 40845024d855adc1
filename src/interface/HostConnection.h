#pragma once

#include <cstdint>
#include <memory>
#include <utility>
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
// and tags, registered when it is made and retired before the tree is
// destroyed, so a node or tag handle outlives nothing it names.
class HostConnection {
public:
    // Registers every node and tag; throws HandleTableFull, having retired
    // what it registered.
    explicit HostConnection(std::unique_ptr<Connection> connection);
    ~HostConnection();

    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;

    Connection& Get() { return *connection_; }
    std::size_t NodeCount() const { return nodeHandles_.size(); }
    std::uint32_t NodeHandle(std::size_t index) const { return nodeHandles_[index]; }

private:
    void Register(HandleKind kind, void* object, std::vector<std::uint32_t>& handles);
    void RetireAll() noexcept;

    std::unique_ptr<Connection> connection_;
    std::vector<HostNode> nodes_;
    std::vector<std::uint32_t> nodeHandles_;
    std::vector<std::pair<HandleKind, std::uint32_t>> registered_;
};

inline HostConnection* FindConnection(std::uint32_t handle)
{
    return HandleTable::Instance().Find<HostConnection>(HandleKind::Connection, handle);
}

inline HostNode* FindNode(std::uint32_t handle)
{
    return HandleTable::Instance().Find<HostNode>(HandleKind::Node, handle);
}

inline Tag* FindTag(std::uint32_t handle)
{
    return HandleTable::Instance().Find<Tag>(HandleKind::Tag, handle);
}

}  // namespace tessel
