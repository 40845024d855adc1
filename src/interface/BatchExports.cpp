// The batch read and the discrete (replicate) read.

#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "interface/HostConnection.h"
#include "interface/HostTime.h"
#include "interface/ReadRequest.h"
#include "interface/ResultSize.h"
#include "tessel2.h"

using namespace tessel;

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadBatchDataEx(tessel2_connection connection,
                                                                          const tessel2_tag* tags, uint32_t count,
                                                                          const char* batch, tessel2_time time,
                                                                          tessel2_vector* values)
{
    if (connection == 0 || tags == nullptr || count == 0 || batch == nullptr || time < 0 || values == nullptr ||
        HoldsZeroHandle(tags, count)) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    TagEntries entries;
    HostConnection* host = ResolveRequest(connection, tags, count, entries);
    if (host == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_connectionReadBatchDataEx: Operation failed.", [&] {
        EnsureResultFits(1, count);
        *values = HandOutVector(host->Get().ReadBatchData(entries, count, batch, static_cast<Time>(time)));
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadBatchData(tessel2_connection connection,
                                                                        const tessel2_tag* tags, uint32_t count,
                                                                        const char* batch, tessel2_vector* values)
{
    return tessel2_connectionReadBatchDataEx(connection, tags, count, batch, CurrentHostTime(), values);
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadDiscreteData(tessel2_connection connection,
                                                                           const tessel2_tag* tags, uint32_t count,
                                                                           const char* batch, tessel2_time time,
                                                                           tessel2_vector* vectors)
{
    if (connection == 0 || tags == nullptr || count == 0 || batch == nullptr || time < 0 || vectors == nullptr ||
        HoldsZeroHandle(tags, count)) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    TagEntries entries;
    HostConnection* host = ResolveRequest(connection, tags, count, entries);
    if (host == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_connectionReadDiscreteData: Operation failed.", [&] {
        EnsureResultFits(count, 0);
        ResultMatrix read = host->Get().ReadDiscreteData(entries, count, batch, static_cast<Time>(time));
        HandOutRows(read, vectors);
        return TESSEL2_OK;
    });
}

}  // extern "C"
