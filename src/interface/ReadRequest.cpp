#include "interface/ReadRequest.h"

#include <algorithm>

#include "interface/Handles.h"

namespace tessel {

bool HoldsZeroHandle(const tessel2_tag* tags, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (tags[i] == 0) {
            return true;
        }
    }
    return false;
}

bool CollectEntries(const tessel2_tag* tags, uint32_t count, TagEntries& entries)
{
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Tag* tag = tags[i] != 0 ? FindTag(tags[i]) : nullptr;
        if (tag == nullptr) {
            return false;
        }
        entries.push_back({tag, i});
    }
    return true;
}

HostConnection* ResolveRequest(tessel2_connection connection, const tessel2_tag* tags, uint32_t count,
                               TagEntries& entries)
{
    HostConnection* host = FindConnection(connection);
    return host != nullptr && CollectEntries(tags, count, entries) ? host : nullptr;
}

void HandOutRows(ResultMatrix& rows, tessel2_vector* slots)
{
    std::vector<tessel2_vector> handles;
    handles.reserve(rows.size());
    try {
        for (ValueVector& row : rows) {
            handles.push_back(HandOutVector(std::make_unique<ValueVector>(std::move(row))));
        }
    } catch (...) {
        for (tessel2_vector handle : handles) {
            HandleTable::Instance().Remove(HandleKind::Vector, handle);
        }
        throw;
    }
    std::copy(handles.begin(), handles.end(), slots);
}

}  // namespace tessel
