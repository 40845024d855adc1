// The current and historical reads.

#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "interface/HostConnection.h"
#include "interface/ReadRequest.h"
#include "interface/ResultSize.h"
#include "tessel2.h"

using namespace tessel;

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadCurrentData(tessel2_connection connection,
                                                                          const tessel2_tag* tags, uint32_t count,
                                                                          tessel2_vector* values)
{
    // Each of the count entries is scanned for a zero handle before any lookup; a count of zero is
    // refused.
    if (connection == 0 || tags == nullptr || count == 0 || values == nullptr || HoldsZeroHandle(tags, count)) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_connectionReadCurrentData: Operation failed.", [&] {
        ResolvedRequest request;
        // A connection or tag that names nothing gives TESSEL2_INVALID_ARGUMENT. The request keeps
        // the connection and every tag's owner alive until the lambda returns.
        if (!ResolveRequest(connection, tags, count, request)) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        // This checks for one vector of count cells. ResultTooLarge leaves through the guard as
        // TESSEL2_FAILED with a log line.
        EnsureResultFits(1, count);
        *values = HandOutVector(request.host->Get().ReadCurrentData(request.entries, count));
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadHistoricalDataEx(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_time start,
    tessel2_time interval, uint32_t rowCount, tessel2_vector* rows)
{
    if (connection == 0 || tags == nullptr || count == 0 || start < 0 || interval < 0 || rowCount == 0 ||
        rows == nullptr || HoldsZeroHandle(tags, count)) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_connectionReadHistoricalDataEx: Operation failed.", [&] {
        ResolvedRequest request;
        if (!ResolveRequest(connection, tags, count, request)) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        // This checks rowCount vectors of count cells each; for example, 1000 rows of 50 tags are
        // weighed as 1000 vectors of 50 cells against physical memory.
        EnsureResultFits(rowCount, count);
        // Times are widened to 64 bits before any arithmetic.
        ResultMatrix matrix = request.host->Get().ReadHistoricalData(
            request.entries, count, static_cast<Time>(start), static_cast<Time>(interval), rowCount);
        // The rows array is written only after every row has a handle, one slot per row of the
        // matrix.
        HandOutRows(matrix, rows);
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadHistoricalData(tessel2_connection connection,
                                                                             const tessel2_tag* tags, uint32_t count,
                                                                             tessel2_time time, tessel2_vector* rows)
{
    // The single-time read is the Ex read with interval 0 and one row, so it passes the same
    // checks and fills one slot of rows.
    return tessel2_connectionReadHistoricalDataEx(connection, tags, count, time, 0, 1, rows);
}

}  // extern "C"
