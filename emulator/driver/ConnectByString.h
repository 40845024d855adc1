// The body of SQLDriverConnect and SQLDriverConnectW: connect with what the
// string and the DSN entry give. `complete` writes the completed string in
// the caller's character form and returns true when it had to cut it.
#pragma once

#include "ApiGuard.h"
#include "DriverConnection.h"

#include <sqlext.h>

#include <string>

namespace verdanta_emulator {

template <class Complete>
SQLRETURN ConnectByString(SQLHDBC handle, const std::string& text, SQLUSMALLINT completion, Complete&& complete) {
    // There is no dialog to prompt with: every completion mode connects
    // with what the string and the DSN entry give, unless the
    // require_noprompt switch asks for the strictness of drivers that would
    // have to show one.
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        connection.Connect(ConnectionSettings::FromConnectionString(text));
        if (completion != SQL_DRIVER_NOPROMPT && connection.Faults().Peek("require_noprompt")) {
            connection.Disconnect();
            throw OdbcError("IM008", "Dialog failed: the driver has no dialog to complete the connection with");
        }
        if (complete(text)) {
            connection.Diag().Add("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    });
}

}  // namespace verdanta_emulator
