#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/QueryRequest.h"
#include "interface/HostConnection.h"
#include "model/TagEntry.h"
#include "tessel2.h"

namespace tessel {

// A read or write as the exports resolve it: the connection the host named,
// one entry per tag handle in array order, and what keeps every tag's own
// connection alive until the call returns (a tag handle of one connection may
// be read through another; it is read through its own).
struct ResolvedRequest {
    std::shared_ptr<HostConnection> host;
    TagEntries entries;
    std::vector<std::shared_ptr<Tag>> owners;
};

// Resolves the connection and every tag handle; false when one of them names
// nothing (the caller answers 2).
bool ResolveRequest(tessel2_connection connection, const tessel2_tag* tags, uint32_t count,
                    ResolvedRequest& request);

// True when the array holds a zero handle: checked before anything else is
// looked at.
bool HoldsZeroHandle(const tessel2_tag* tags, uint32_t count);

// Rows handed out together share one owner per this many rows: a grid of
// many rows then costs one allocation per group instead of one per row. A
// group's rows are released together, when the host has freed all of them.
constexpr std::size_t kRowsPerGroup = 64;

// Hands the rows to the host: every row gets a handle, or none does (the
// handles already made are taken back when one fails). Then fills the slots.
void HandOutRows(ResultMatrix& rows, tessel2_vector* slots);

}  // namespace tessel
