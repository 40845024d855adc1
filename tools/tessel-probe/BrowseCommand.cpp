/*
 * Lists each node of the session with its tags as a two-column table: one row per tag, and for a
 * node with no tags a single row with an empty tag. Grouping on the node column blanks repeated
 * node names in the aligned output.
 */
#include "Commands.h"

namespace tessel_probe {

ResultTable Browse(const Session& session)
{
    if (session.Nodes().empty()) {
        throw ProbeError("connection '" + session.Name() +
                         "' has no nodes: its data source could not be opened, or it shares no AG path");
    }
    ResultTable table;
    table.columns = {"node", "tag"};
    table.groupedColumn = 0;
    for (const BrowseNode& node : session.Nodes()) {
        if (node.tagNames.empty()) {
            table.rows.push_back({node.name, std::monostate()});
        }
        for (const std::string& tag : node.tagNames) {
            table.rows.push_back({node.name, tag});
        }
    }
    return table;
}

}  // namespace tessel_probe
