// The ODBC environment handle: only the ODBC version the application asked for.
#pragma once

#include "HandleObject.h"

#include <sqlext.h>

namespace verdanta_emulator {

class Environment : public HandleObject {
public:
    HandleKind Kind() const noexcept override { return HandleKind::Environment; }
    SQLINTEGER odbcVersion = SQL_OV_ODBC3;
};

}  // namespace verdanta_emulator
