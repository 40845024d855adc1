/*
 * Turns the host's handle arrays into a request the connection can read, and hands result rows
 * back as vector handles. ResolveRequest finds the connection, then each tag, recording each tag's
 * address with its array position. HandOutRows moves the rows into shared groups and gives each
 * row an aliasing handle into its group.
 */
#include "interface/ReadRequest.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "interface/Handles.h"

namespace tessel {

namespace {

bool SameOwner(const std::shared_ptr<Tag>& a, const std::shared_ptr<Tag>& b)
{
    // Neither ordering the other means both share one control block, that is one connection,
    // whatever objects they point at.
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

bool HoldsZeroHandle(const tessel2_tag* tags, uint32_t count)
{
    return std::find(tags, tags + count, tessel2_tag {0}) != tags + count;
}

bool ResolveRequest(tessel2_connection connection, const tessel2_tag* tags, uint32_t count,
                    ResolvedRequest& request)
{
    request.host = FindConnection(connection);
    if (request.host == nullptr) {
        return false;
    }
    request.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::shared_ptr<Tag> tag = FindTag(tags[i]);
        if (tag == nullptr) {
            return false;
        }
        request.entries.push_back({tag.get(), i});
        // One owner per run of tags of the same connection is enough to keep
        // that connection alive.
        if (request.owners.empty() || !SameOwner(request.owners.back(), tag)) {
            request.owners.push_back(std::move(tag));
        }
    }
    return true;
}

void HandOutRows(ResultMatrix& rows, tessel2_vector* slots)
{
    std::vector<tessel2_vector> handles;
    handles.reserve(rows.size());
    try {
        for (std::size_t first = 0; first < rows.size(); first += kRowsPerGroup) {
            const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(first);
            // For example, 130 rows make groups of 64, 64 and 2, and the last group ends at
            // rows.size().
            const auto end = rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), first + kRowsPerGroup));
            const auto group = std::make_shared<std::vector<ValueVector>>(std::make_move_iterator(begin),
                                                                          std::make_move_iterator(end));
            for (ValueVector& row : *group) {
                handles.push_back(
                    HandleTable::Instance().AddOwned(HandleKind::Vector, std::shared_ptr<ValueVector>(group, &row)));
            }
        }
    } catch (...) {
        for (tessel2_vector handle : handles) {
            // Removing every handle of a group lets the group go, together with the rows moved
            // into it.
            HandleTable::Instance().Remove(HandleKind::Vector, handle);
        }
        throw;
    }
    std::copy(handles.begin(), handles.end(), slots);
}

}  // namespace tessel
