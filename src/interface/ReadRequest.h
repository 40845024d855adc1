#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/QueryRequest.h"
#include "interface/HostConnection.h"
#include "model/TagEntry.h"
#include "tessel2.h"

namespace tessel {

// One entry per handle of the host's tag array, in array order. False when a
// handle is zero or names no live tag (the caller answers 2).
bool CollectEntries(const tessel2_tag* tags, uint32_t count, TagEntries& entries);

// The live connection a request names, with one entry per tag handle; null
// when the connection or a tag handle names nothing (the caller answers 2).
HostConnection* ResolveRequest(tessel2_connection connection, const tessel2_tag* tags, uint32_t count,
                               TagEntries& entries);

// True when the array holds a zero handle: checked before anything else is
// looked at.
bool HoldsZeroHandle(const tessel2_tag* tags, uint32_t count);

// Hands the rows to the host: every row gets a handle, or none does (the
// handles already made are taken back when one fails). Then fills the slots.
void HandOutRows(ResultMatrix& rows, tessel2_vector* slots);

}  // namespace tessel
