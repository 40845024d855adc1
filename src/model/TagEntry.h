#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessel {

class Tag;

// One requested tag and its column: its position in the host's tag array,
// which is its cell in every vector of the answer.
struct TagEntry {
    Tag* tag = nullptr;
    std::uint32_t column = 0;
};

using TagEntries = std::vector<TagEntry>;

// Splits entries into groups keyed by the object keyOf(entry) returns
// (a node, an AG type or an offset group), keeping request order inside each
// group. Groups come in the order their first entry appears.
template <class Key, class KeyOf>
std::vector<std::pair<Key*, TagEntries>> GroupEntries(const TagEntries& entries, KeyOf keyOf)
{
    std::vector<std::pair<Key*, TagEntries>> groups;
    std::unordered_map<Key*, std::size_t> indexOf;
    for (const TagEntry& entry : entries) {
        Key* key = &keyOf(entry);
        const auto [found, added] = indexOf.emplace(key, groups.size());
        if (added) {
            groups.emplace_back(key, TagEntries());
        }
        groups[found->second].second.push_back(entry);
    }
    return groups;
}

// The column indexes of entries, in order.
inline std::vector<std::uint32_t> ColumnsOf(const TagEntries& entries)
{
    std::vector<std::uint32_t> columns;
    columns.reserve(entries.size());
    for (const TagEntry& entry : entries) {
        columns.push_back(entry.column);
    }
    return columns;
}

}  // namespace tessel
