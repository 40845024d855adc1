// The two calls that answer with the clock: nothing of the connection or
// the tag enters the answer.

#include "interface/ExportGuard.h"
#include "interface/HostConnection.h"
#include "interface/HostTime.h"
#include "tessel2.h"

using namespace tessel;

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionGetCurrentTime(tessel2_connection connection,
                                                                         tessel2_time* time)
{
    if (time == nullptr || FindConnection(connection) == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_connectionGetCurrentTime: Operation failed.", [&] {
        *time = CurrentHostTime();
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_tagGetUpdateTime(tessel2_tag tag, tessel2_time* time)
{
    if (time == nullptr || FindTag(tag) == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_tagGetUpdateTime: Operation failed.", [&] {
        *time = CurrentHostTime();
        return TESSEL2_OK;
    });
}

}  // extern "C"
