// The batch read and the discrete (replicate) read.

#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "interface/HostConnection.h"
#include "interface/HostTime.h"
#include "interface/ReadRequest.h"
#include "interface/ResultSize.h"
#include "tessel2.h"

using namespace tessel;

namespace {

// The batch read at a 64-bit time: the plain form passes the clock's own
// time, which the host's 32 bits cannot hold from 2038 on.
tessel2_status ReadBatchDataAt(tessel2_connection connection, const tessel2_tag* tags, uint32_t count,
                               const char* batch, Time time, tessel2_vector* values)
{
    // Every argument is checked before any work starts: a null pointer, an empty tag list, a
    // negative time or a tag list that HoldsZeroHandle rejects ends the call here, and the
    // connection is not looked at.
    if (connection == 0 || tags == nullptr || count == 0 || batch == nullptr || time < 0 || values == nullptr ||
        HoldsZeroHandle(tags, count)) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // The message names the 64-bit entry even when the call came through the plain
    // tessel2_connectionReadBatchData, since both forms end up here.
    return RunGuarded("tessel2_connectionReadBatchDataEx: Operation failed.", [&] {
        ResolvedRequest request;
        // Tags that do not resolve against this connection are reported as an invalid argument,
        // not as a failed operation.
        if (!ResolveRequest(connection, tags, count, request)) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        // The size check runs before the read, so the database is not queried for a result this
        // check refuses.
        EnsureResultFits(1, count);
        *values = HandOutVector(request.host->Get().ReadBatchData(request.entries, count, batch, time));
        return TESSEL2_OK;
    });
}

}  // namespace

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadBatchDataEx(tessel2_connection connection,
                                                                          const tessel2_tag* tags, uint32_t count,
                                                                          const char* batch, tessel2_time time,
                                                                          tessel2_vector* values)
{
    // The host's time is taken as it stands; a negative value is refused by the checks in
    // ReadBatchDataAt.
    return ReadBatchDataAt(connection, tags, count, batch, static_cast<Time>(time), values);
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadBatchData(tessel2_connection connection,
                                                                        const tessel2_tag* tags, uint32_t count,
                                                                        const char* batch, tessel2_vector* values)
{
    // CurrentTime() keeps the full 64-bit clock time, so this form also works past the 32-bit
    // limit that the host's own time type would hit.
    return ReadBatchDataAt(connection, tags, count, batch, CurrentTime(), values);
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadDiscreteData(tessel2_connection connection,
                                                                           const tessel2_tag* tags, uint32_t count,
                                                                           const char* batch, tessel2_time time,
                                                                           tessel2_vector* vectors)
{
    // The same checks as the batch read; the discrete read keeps its own body because its result
    // is a matrix, not a single vector.
    if (connection == 0 || tags == nullptr || count == 0 || batch == nullptr || time < 0 || vectors == nullptr ||
        HoldsZeroHandle(tags, count)) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_connectionReadDiscreteData: Operation failed.", [&] {
        ResolvedRequest request;
        if (!ResolveRequest(connection, tags, count, request)) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        // The arguments differ from the batch read's EnsureResultFits(1, count) because the shape
        // of this result is different.
        EnsureResultFits(count, 0);
        ResultMatrix read =
            request.host->Get().ReadDiscreteData(request.entries, count, batch, static_cast<Time>(time));
        // The rows of the matrix are written to the caller's vectors only after the whole read has
        // returned.
        HandOutRows(read, vectors);
        return TESSEL2_OK;
    });
}

}  // extern "C"
