// How a tag is named on the command line. A tag is written NODE/TAG and split
// at the first '/': AG paths hold backslashes and colons but no '/', while
// tag names may. With --node, every tag argument is a bare tag name of that
// node and is not split at all (for node names that hold a '/').
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessel_probe {

struct TagSpec {
    std::string node;
    std::string tag;
    friend bool operator==(const TagSpec& a, const TagSpec& b) { return a.node == b.node && a.tag == b.tag; }
};

// Throws UsageError for a text without a '/' (when no node is given), an
// empty node or an empty tag name.
TagSpec ParseTagSpec(const std::string& text, const std::optional<std::string>& node);

// All arguments, in order; the same tag twice is refused, since it would
// name two columns alike.
std::vector<TagSpec> ParseTagSpecs(const std::vector<std::string>& texts, const std::optional<std::string>& node);

// The column heading of each tag: the bare tag name when all tags share one
// node, otherwise NODE/TAG.
std::vector<std::string> TagLabels(const std::vector<TagSpec>& tags);

}  // namespace tessel_probe
