#include "interface/HostConnection.h"

namespace tessel {

std::shared_ptr<HostConnection> HostConnection::Open(std::unique_ptr<Connection> connection)
{
    auto host = std::make_shared<HostConnection>(std::move(connection));
    host->RegisterTree(host);
    return host;
}

HostConnection::HostConnection(std::unique_ptr<Connection> connection) : connection_(std::move(connection))
{
    // Sized once, so the addresses registered later never move.
    nodes_.resize(connection_->NodeCount());
}

HostConnection::~HostConnection()
{
    RetireHandles();
}

void HostConnection::RegisterTree(const std::shared_ptr<HostConnection>& self)
{
    try {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            HostNode& hostNode = nodes_[i];
            hostNode.node = &connection_->NodeAt(i);
            Register(HandleKind::Node, self, &hostNode, nodeHandles_);
            for (std::size_t t = 0; t < hostNode.node->TagCount(); ++t) {
                Register(HandleKind::Tag, self, &hostNode.node->TagAt(t), hostNode.tagHandles);
            }
        }
    } catch (...) {
        RetireHandles();
        throw;
    }
}

template <class T>
void HostConnection::Register(HandleKind kind, const std::shared_ptr<HostConnection>& self, T* object,
                              std::vector<std::uint32_t>& handles)
{
    registered_.reserve(registered_.size() + 1);
    handles.reserve(handles.size() + 1);
    const std::uint32_t handle = HandleTable::Instance().AddBorrowed(kind, std::shared_ptr<T>(self, object));
    registered_.emplace_back(kind, handle);
    handles.push_back(handle);
}

void HostConnection::RetireHandles() noexcept
{
    for (const auto& [kind, handle] : registered_) {
        HandleTable::Instance().Remove(kind, handle);
    }
    registered_.clear();
}

}  // namespace tessel
