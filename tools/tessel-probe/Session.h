// One open connection of the adapter and its browse tree, as the probe's
// commands use them. Closing happens in the destructor.
#pragma once

#include <string>
#include <vector>

#include "AdapterLibrary.h"
#include "TagSpec.h"

namespace tessel_probe {

struct BrowseNode {
    std::string name;
    tessel2_node handle = 0;
    std::vector<std::string> tagNames;
    std::vector<tessel2_tag> tagHandles;
};

class Session {
public:
    // Opens connection `name` (tessel2_connectionOpen) and reads its tree.
    Session(const AdapterLibrary& library, const std::string& name);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const AdapterLibrary& Library() const { return library_; }
    tessel2_connection Handle() const { return connection_; }
    const std::string& Name() const { return name_; }
    const std::vector<BrowseNode>& Nodes() const { return nodes_; }

    // The node of that name; throws ProbeError that lists the known nodes.
    const BrowseNode& FindNode(const std::string& node) const;

    // The handles of the tags, in order; throws ProbeError for a tag the
    // node does not have.
    std::vector<tessel2_tag> FindTags(const std::vector<TagSpec>& tags) const;

private:
    const AdapterLibrary& library_;
    std::string name_;
    tessel2_connection connection_ = 0;
    std::vector<BrowseNode> nodes_;
};

}  // namespace tessel_probe
