// The writes. Nothing reaches the database: the historical and batch writes
// check their arguments and dispatch the tags like a read, and each offset
// group reached logs that writing is not implemented. The discrete write is
// not supported.

#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "interface/HostConnection.h"
#include "interface/HostTime.h"
#include "interface/ReadRequest.h"
#include "tessel2.h"

using namespace tessel;

namespace {

// start + row * interval as the host's 32-bit arithmetic gives it (wrapping
// instead of overflowing), then widened.
Time RowTime(tessel2_time start, tessel2_time interval, uint32_t row)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(start) + row * static_cast<std::uint32_t>(interval);
    return static_cast<Time>(static_cast<tessel2_time>(bits));
}

// The batch write at a 64-bit time: the plain form passes the clock's own
// time, which the host's 32 bits cannot hold from 2038 on.
tessel2_status WriteBatchDataAt(tessel2_connection connection, const tessel2_tag* tags, uint32_t count,
                                const char* batch, Time time, tessel2_vector values)
{
    if (connection == 0 || tags == nullptr || count == 0 || batch == nullptr || time < 0 || values == 0) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_connectionWriteBatchDataEx: Operation failed.", [&] {
        // The vector is checked before any tag handle is looked at.
        const std::shared_ptr<ValueVector> vector = FindVector(values);
        if (vector == nullptr || vector->Length() != count || HoldsZeroHandle(tags, count)) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        ResolvedRequest request;
        if (!ResolveRequest(connection, tags, count, request)) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        request.host->Get().WriteBatchData(request.entries, *vector, batch, time);
        return TESSEL2_OK;
    });
}

}  // namespace

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteHistoricalDataEx(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_time start,
    tessel2_time interval, uint32_t rowCount, const tessel2_vector* rows)
{
    if (connection == 0 || tags == nullptr || count == 0 || start < 0 || interval < 0 || rowCount == 0 ||
        rows == nullptr || HoldsZeroHandle(tags, count)) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_connectionWriteHistoricalDataEx: Operation failed.", [&] {
        ResolvedRequest request;
        if (!ResolveRequest(connection, tags, count, request)) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        // Each row's vector is checked just before its row: the rows before
        // a bad one have been dispatched.
        for (uint32_t r = 0; r < rowCount; ++r) {
            const std::shared_ptr<ValueVector> row = FindVector(rows[r]);
            if (row == nullptr || row->Length() != count) {
                return TESSEL2_INVALID_ARGUMENT;
            }
            request.host->Get().WriteHistoricalData(request.entries, *row, RowTime(start, interval, r));
        }
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteHistoricalData(tessel2_connection connection,
                                                                              const tessel2_tag* tags,
                                                                              uint32_t count, tessel2_time time,
                                                                              tessel2_vector row)
{
    return tessel2_connectionWriteHistoricalDataEx(connection, tags, count, time, 0, 1, &row);
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteBatchDataEx(tessel2_connection connection,
                                                                           const tessel2_tag* tags, uint32_t count,
                                                                           const char* batch, tessel2_time time,
                                                                           tessel2_vector values)
{
    return WriteBatchDataAt(connection, tags, count, batch, static_cast<Time>(time), values);
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteBatchData(tessel2_connection connection,
                                                                         const tessel2_tag* tags, uint32_t count,
                                                                         const char* batch, tessel2_vector values)
{
    return WriteBatchDataAt(connection, tags, count, batch, CurrentTime(), values);
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteDiscreteData(tessel2_connection, const tessel2_tag*,
                                                                           uint32_t, const char*, tessel2_time,
                                                                           const tessel2_vector*)
{
    return TESSEL2_NOT_SUPPORTED;
}

}  // extern "C"
