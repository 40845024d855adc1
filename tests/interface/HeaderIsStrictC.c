/* tessel2.h must compile alone as strict C; this file is built with
 * -std=c99 -pedantic -Werror and checks a few constants at run time. */
#include "tessel2.h"

int main(void)
{
    tessel2_status ok = TESSEL2_OK;
    tessel2_connection connection = 0;
    tessel2_value_type text = TESSEL2_VALUE_TEXT;
    return (ok == 0u && connection == 0u && text == 1u && TESSEL2_BUFFER_TOO_SMALL == 4u &&
            sizeof(tessel2_vector) == 4u && sizeof(tessel2_time) == 4u)
               ? 0
               : 1;
}
