// tessel2_initialize, tessel2_uninitialize, tessel2_getIdentity.

#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "tessel2.h"

using namespace tessel;

namespace {

// The version of the header the library was built with, then the build's
// date and time: __DATE__ reads "Dec  1 2020" and __TIME__ "10:14:50".
constexpr char kIdentity[] = "VerdantaTessel " TESSEL2_VERSION_STRING " (" __DATE__ " " __TIME__ ")";

}  // namespace

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_initialize(void)
{
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_uninitialize(void)
{
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_getIdentity(tessel2_string* identity)
{
    if (identity == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_getIdentity: Operation failed.", [&] {
        *identity = HandOutString(kIdentity);
        return TESSEL2_OK;
    });
}

}  // extern "C"
