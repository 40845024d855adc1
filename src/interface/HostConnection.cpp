#include "interface/HostConnection.h"

namespace tessel {

HostConnection::HostConnection(std::unique_ptr<Connection> connection) : connection_(std::move(connection))
{
    // Sized once, so the addresses registered below never move.
    nodes_.resize(connection_->NodeCount());
    try {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            HostNode& hostNode = nodes_[i];
            hostNode.node = &connection_->NodeAt(i);
            Register(HandleKind::Node, &hostNode, nodeHandles_);
            for (std::size_t t = 0; t < hostNode.node->TagCount(); ++t) {
                Register(HandleKind::Tag, &hostNode.node->TagAt(t), hostNode.tagHandles);
            }
        }
    } catch (...) {
        RetireAll();
        throw;
    }
}

HostConnection::~HostConnection()
{
    RetireAll();
}

void HostConnection::Register(HandleKind kind, void* object, std::vector<std::uint32_t>& handles)
{
    registered_.reserve(registered_.size() + 1);
    handles.reserve(handles.size() + 1);
    const std::uint32_t handle = HandleTable::Instance().AddBorrowed(kind, object);
    registered_.emplace_back(kind, handle);
    handles.push_back(handle);
}

void HostConnection::RetireAll() noexcept
{
    for (const auto& [kind, handle] : registered_) {
        HandleTable::Instance().Remove(kind, handle);
    }
    registered_.clear();
}

}  // namespace tessel
