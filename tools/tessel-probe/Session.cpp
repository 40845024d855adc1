/*
 * Opens an adapter connection and copies its whole browse tree into nodes_ at construction: each
 * node's name and handle, and each tag's name and handle. Later lookups search that copy by name.
 * FindNode and FindTags turn the user's names into handles and throw ProbeError with a hint on a
 * miss. The destructor closes the connection.
 */
#include "Session.h"

#include "AdapterObjects.h"

namespace tessel_probe {

Session::Session(const AdapterLibrary& library, const std::string& name) : library_(library), name_(name)
{
    TESSEL_PROBE_CALL(library_, tessel2_connectionOpen, name.c_str(), &connection_);
    // A constructor that throws gets no destructor call, so the connection is closed here before
    // the error goes on.
    try {
        uint32_t count = 0;
        TESSEL_PROBE_CALL(library_, tessel2_connectionGetNumNodes, connection_, &count);
        for (uint32_t n = 0; n < count; ++n) {
            BrowseNode node;
            TESSEL_PROBE_CALL(library_, tessel2_connectionGetNode, connection_, n, &node.handle);
            node.name = ReadName(library_, "tessel2_nodeGetName", node.handle);
            uint32_t tags = 0;
            TESSEL_PROBE_CALL(library_, tessel2_nodeGetNumTags, node.handle, &tags);
            for (uint32_t t = 0; t < tags; ++t) {
                tessel2_tag tag = 0;
                TESSEL_PROBE_CALL(library_, tessel2_nodeGetTag, node.handle, t, &tag);
                // Names and handles are pushed together, so index t means the same tag in both.
                node.tagHandles.push_back(tag);
                node.tagNames.push_back(ReadName(library_, "tessel2_tagGetName", tag));
            }
            nodes_.push_back(std::move(node));
        }
    } catch (...) {
        library_.CallForStatus<decltype(::tessel2_connectionClose)>("tessel2_connectionClose", connection_);
        throw;
    }
}

Session::~Session()
{
    try {
        // A failure to close is swallowed, so the destructor never throws.
        library_.CallForStatus<decltype(::tessel2_connectionClose)>("tessel2_connectionClose", connection_);
    } catch (...) {
        // The export exists (the connection was opened with its sibling).
    }
}

const BrowseNode& Session::FindNode(const std::string& node) const
{
    for (const BrowseNode& candidate : nodes_) {
        if (candidate.name == node) {
            return candidate;
        }
    }
    // An empty tree gets its own message instead of an empty list of nodes.
    if (nodes_.empty()) {
        throw ProbeError("connection '" + name_ +
                         "' has no nodes: its data source could not be opened or shares no AG path");
    }
    std::string known;
    for (const BrowseNode& candidate : nodes_) {
        known += "\n  " + candidate.name;
    }
    throw ProbeError("connection '" + name_ + "' has no node '" + node + "'; its nodes are:" + known);
}

std::vector<tessel2_tag> Session::FindTags(const std::vector<TagSpec>& tags) const
{
    std::vector<tessel2_tag> handles;
    for (const TagSpec& named : tags) {
        const BrowseNode& node = FindNode(named.node);
        tessel2_tag found = 0;
        // The first tag with a matching name wins; a handle of 0 counts as not found.
        for (size_t t = 0; t < node.tagNames.size() && found == 0; ++t) {
            if (node.tagNames[t] == named.tag) {
                found = node.tagHandles[t];
            }
        }
        if (found == 0) {
            throw ProbeError("node '" + named.node + "' has no tag '" + named.tag + "' (list them with: tessel-probe browse " +
                             name_ + ")");
        }
        handles.push_back(found);
    }
    return handles;
}

}  // namespace tessel_probe
