// The batch answers of a node: a batch's start and end, and the batches
// active in a window.

#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "interface/HostConnection.h"
#include "interface/HostTime.h"
#include "tessel2.h"

using namespace tessel;

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetBatchTimes(tessel2_node node, const char* batch,
                                                                  tessel2_time time, tessel2_time* start,
                                                                  tessel2_time* end)
{
    // These checks run outside the guard, so bad pointers or negative times answer
    // TESSEL2_INVALID_ARGUMENT without writing a log line.
    if (node == 0 || batch == nullptr || time < 0 || start == nullptr || end == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_nodeGetBatchTimes: Operation failed.", [&] {
        // A retired or wrong-kind handle gives null. The found pointer shares the connection's
        // ownership, so the node stays valid even if the host closes the connection during this
        // call.
        const std::shared_ptr<HostNode> host = FindNode(node);
        if (host == nullptr) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        // An unknown batch leaves both at -1.
        Time batchStart = kNoTime;
        Time batchEnd = kNoTime;
        // The host's 32-bit time is widened to Time before the node sees it; the results are cut
        // back to 32 bits.
        host->node->GetBatchTimes(batch, static_cast<Time>(time), batchStart, batchEnd);
        *start = ToHostTime(batchStart);
        *end = ToHostTime(batchEnd);
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetActiveBatches(tessel2_node node, tessel2_time from,
                                                                     tessel2_time to, tessel2_vector* batches)
{
    // A window whose ends are equal passes. A window with to below from is refused, as is any
    // negative time.
    if (node == 0 || from < 0 || to < 0 || to < from || batches == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_nodeGetActiveBatches: Operation failed.", [&] {
        const std::shared_ptr<HostNode> host = FindNode(node);
        if (host == nullptr) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        *batches = HandOutVector(host->node->GetActiveBatches(static_cast<Time>(from), static_cast<Time>(to)));
        return TESSEL2_OK;
    });
}

}  // extern "C"
