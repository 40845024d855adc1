/* tessel2.h must compile alone as strict C; this file is built with
 * -std=c99 -pedantic -Werror. It also checks that each function-pointer type
 * fits its function, and that the header's version is the build's
 * (TESSEL_BUILD_VERSION_*, from CMake). */
#include <string.h>

#include "tessel2.h"

/* Assigning a function to a pointer of another type is a constraint
 * violation in C, so a _fn type that differs from its function in any
 * argument, in its result or in its calling convention stops the build. The
 * assignment sits inside sizeof, which does not evaluate it: nothing needs to
 * be linked. */
#define CHECK_TYPE(name)                \
    do {                                \
        name##_fn pointer = 0;          \
        (void)sizeof(pointer = name);   \
        (void)pointer;                  \
    } while (0)

#if TESSEL2_VERSION != TESSEL2_VERSION_MAJOR * 1000000L + TESSEL2_VERSION_MINOR * 1000L + TESSEL2_VERSION_PATCH
#error "TESSEL2_VERSION does not follow its parts"
#endif
#if TESSEL2_VERSION_MAJOR != TESSEL_BUILD_VERSION_MAJOR || TESSEL2_VERSION_MINOR != TESSEL_BUILD_VERSION_MINOR || \
    TESSEL2_VERSION_PATCH != TESSEL_BUILD_VERSION_PATCH
#error "the header's version is not the build's"
#endif

int main(void)
{
    tessel2_status ok = TESSEL2_OK;
    tessel2_connection connection = 0;
    tessel2_value_type text = TESSEL2_VALUE_TEXT;

    CHECK_TYPE(tessel2_initialize);
    CHECK_TYPE(tessel2_uninitialize);
    CHECK_TYPE(tessel2_getIdentity);
    CHECK_TYPE(tessel2_updateConfiguration);
    CHECK_TYPE(UpdateVerdantaConfiguration);
    CHECK_TYPE(tessel2_connectionOpen);
    CHECK_TYPE(tessel2_connectionClose);
    CHECK_TYPE(tessel2_connectionGetNumNodes);
    CHECK_TYPE(tessel2_connectionGetNode);
    CHECK_TYPE(tessel2_connectionGetCurrentTime);
    CHECK_TYPE(tessel2_nodeGetName);
    CHECK_TYPE(tessel2_nodeGetNumNodes);
    CHECK_TYPE(tessel2_nodeGetNode);
    CHECK_TYPE(tessel2_nodeGetNumTags);
    CHECK_TYPE(tessel2_nodeGetTag);
    CHECK_TYPE(tessel2_nodeGetBatchTimes);
    CHECK_TYPE(tessel2_nodeGetActiveBatches);
    CHECK_TYPE(tessel2_tagGetName);
    CHECK_TYPE(tessel2_tagGetUpdateTime);
    CHECK_TYPE(tessel2_connectionReadCurrentData);
    CHECK_TYPE(tessel2_connectionReadHistoricalData);
    CHECK_TYPE(tessel2_connectionReadHistoricalDataEx);
    CHECK_TYPE(tessel2_connectionReadBatchData);
    CHECK_TYPE(tessel2_connectionReadBatchDataEx);
    CHECK_TYPE(tessel2_connectionReadDiscreteData);
    CHECK_TYPE(tessel2_connectionWriteHistoricalData);
    CHECK_TYPE(tessel2_connectionWriteHistoricalDataEx);
    CHECK_TYPE(tessel2_connectionWriteBatchData);
    CHECK_TYPE(tessel2_connectionWriteBatchDataEx);
    CHECK_TYPE(tessel2_connectionWriteDiscreteData);
    CHECK_TYPE(tessel2_stringCreate);
    CHECK_TYPE(tessel2_stringCopy);
    CHECK_TYPE(tessel2_stringFree);
    CHECK_TYPE(tessel2_vectorCreate);
    CHECK_TYPE(tessel2_vectorFree);
    CHECK_TYPE(tessel2_vectorGetLength);
    CHECK_TYPE(tessel2_vectorGetType);
    CHECK_TYPE(tessel2_vectorGetFloat);
    CHECK_TYPE(tessel2_vectorGetString);
    CHECK_TYPE(tessel2_vectorSetFloat);
    CHECK_TYPE(tessel2_vectorSetString);
    CHECK_TYPE(tessel2_vectorSetNull);

    return (ok == 0u && connection == 0u && text == 1u && TESSEL2_BUFFER_TOO_SMALL == 4u &&
            sizeof(tessel2_vector) == 4u && sizeof(tessel2_time) == 4u &&
            strcmp(TESSEL2_VERSION_STRING, TESSEL_BUILD_VERSION) == 0)
               ? 0
               : 1;
}
