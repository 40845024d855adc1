// A library call that answered something other than TESSEL2_OK. The module
// turns it into the Python exception verdanta_tessel._tessel.StatusError,
// whose args are (status, function); the package adds the log's cause.
#pragma once

#include "tessel2.h"

namespace verdanta_tessel_py {

struct StatusError {
    tessel2_status status;
    const char* function;  // the export's name, a literal
};

inline void Check(tessel2_status status, const char* function) {
    if (status != TESSEL2_OK) throw StatusError{status, function};
}

}  // namespace verdanta_tessel_py
