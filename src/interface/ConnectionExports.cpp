// Opening and closing connections, and the browse tree.

#include "configuration/ConnectionText.h"
#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "interface/HostConnection.h"
#include "tessel2.h"

using namespace tessel;

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionOpen(const char* name, tessel2_connection* connection)
{
    // The name becomes part of file names: one that could lead out of the
    // data folder is refused before anything is created.
    if (name == nullptr || connection == nullptr || !IsValidConnectionText(name)) {
        // Returning here means nothing has been opened and no handle has been taken from the
        // table.
        return TESSEL2_INVALID_ARGUMENT;
    }
    // The caller's handle is written only after both HostConnection::Open and AddOwned have
    // returned.
    return RunGuarded("tessel2_connectionOpen: Operation failed with unknown error.", [&] {
        *connection = HandleTable::Instance().AddOwned(HandleKind::Connection,
                                                       HostConnection::Open(std::make_unique<Connection>(name)));
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionClose(tessel2_connection connection)
{
    // Closing the zero handle succeeds and does nothing, so callers can close a connection they
    // never opened.
    if (connection == 0) {
        return TESSEL2_OK;
    }
    // The node and tag handles are retired with the connection's handle; a
    // call on another thread that already holds the connection finishes on
    // it, and the last one to let it go destroys it.
    const std::shared_ptr<HostConnection> closing = FindConnection(connection);
    // Both the lookup and the removal must succeed. When two calls close the same handle, only the
    // one whose Remove succeeds goes on to retire the handles; the other gets an invalid argument.
    if (closing == nullptr || !HandleTable::Instance().Remove(HandleKind::Connection, connection)) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // The local shared_ptr keeps the connection alive while its node and tag handles are retired,
    // even though the table no longer holds it.
    closing->RetireHandles();
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionGetNumNodes(tessel2_connection connection, uint32_t* count)
{
    // The count and index getters only read state the connection already holds, so they run
    // outside RunGuarded.
    const std::shared_ptr<HostConnection> found = FindConnection(connection);
    if (found == nullptr || count == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    *count = static_cast<uint32_t>(found->NodeCount());
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionGetNode(tessel2_connection connection, uint32_t index,
                                                                  tessel2_node* node)
{
    const std::shared_ptr<HostConnection> found = FindConnection(connection);
    // Index checks are against the current NodeCount(), so any index from 0 to count-1 that
    // tessel2_connectionGetNumNodes reported is accepted.
    if (found == nullptr || node == nullptr || index >= found->NodeCount()) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    *node = found->NodeHandle(index);
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetName(tessel2_node node, tessel2_string* name)
{
    const std::shared_ptr<HostNode> found = FindNode(node);
    if (found == nullptr || name == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // Only the getters that hand out a string run inside RunGuarded.
    return RunGuarded("tessel2_nodeGetName: Operation failed.", [&] {
        *name = HandOutString(found->node->Name());
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetNumNodes(tessel2_node node, uint32_t* count)
{
    if (FindNode(node) == nullptr || count == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    *count = 0;
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetNode(tessel2_node, uint32_t, tessel2_node*)
{
    // Whatever the arguments, this refuses the call, which matches the zero child count reported
    // above.
    return TESSEL2_INVALID_ARGUMENT;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetNumTags(tessel2_node node, uint32_t* count)
{
    const std::shared_ptr<HostNode> found = FindNode(node);
    if (found == nullptr || count == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    *count = static_cast<uint32_t>(found->tagHandles.size());
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetTag(tessel2_node node, uint32_t index, tessel2_tag* tag)
{
    const std::shared_ptr<HostNode> found = FindNode(node);
    // The index is checked against the same tagHandles vector that the count came from.
    if (found == nullptr || tag == nullptr || index >= found->tagHandles.size()) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    *tag = found->tagHandles[index];
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_tagGetName(tessel2_tag tag, tessel2_string* name)
{
    const std::shared_ptr<Tag> found = FindTag(tag);
    if (found == nullptr || name == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_tagGetName: Operation failed.", [&] {
        *name = HandOutString(found->Name());
        return TESSEL2_OK;
    });
}

}  // extern "C"
