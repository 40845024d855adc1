/*
 * Parses command-line tag arguments into node and tag pairs and derives their column headings.
 * With a node given, each text is taken whole as the tag name; without one it is split at the
 * first '/', so "A/b/c" is tag "b/c" of node "A".
 */
#include "TagSpec.h"

#include "ProbeError.h"

namespace tessel_probe {

TagSpec ParseTagSpec(const std::string& text, const std::optional<std::string>& node)
{
    if (node) {
        if (node->empty()) {
            throw UsageError("--node must not be empty");
        }
        if (text.empty()) {
            throw UsageError("a tag name must not be empty");
        }
        return TagSpec{*node, text};
    }
    const std::string::size_type slash = text.find('/');
    if (slash == std::string::npos) {
        throw UsageError("tag '" + text + "' names no node: write NODE/TAG, for example 'Imports:\\Kovane\\Unit1/Temperature', or give --node");
    }
    TagSpec named{text.substr(0, slash), text.substr(slash + 1)};
    if (named.node.empty() || named.tag.empty()) {
        throw UsageError("tag '" + text + "' needs a node before the first '/' and a tag name after it");
    }
    return named;
}

std::vector<TagSpec> ParseTagSpecs(const std::vector<std::string>& texts, const std::optional<std::string>& node)
{
    std::vector<TagSpec> wanted;
    for (const std::string& text : texts) {
        TagSpec named = ParseTagSpec(text, node);
        // Compares each new tag with every earlier one on both node and tag.
        for (const TagSpec& earlier : wanted) {
            if (earlier == named) {
                throw UsageError("tag '" + named.node + "/" + named.tag + "' is given twice");
            }
        }
        wanted.push_back(std::move(named));
    }
    return wanted;
}

std::vector<std::string> TagLabels(const std::vector<TagSpec>& tags)
{
    // For an empty list, front() is never called because the loop body does not run, and no labels
    // result.
    bool oneNode = true;
    for (const TagSpec& tag : tags) {
        oneNode = oneNode && tag.node == tags.front().node;
    }
    std::vector<std::string> labels;
    for (const TagSpec& tag : tags) {
        labels.push_back(oneNode ? tag.tag : tag.node + "/" + tag.tag);
    }
    return labels;
}

}  // namespace tessel_probe
