// configure's check of what it saved: the connection is opened through the
// adapter library as a host opens it, and the cause the adapter logged when
// the database did not open is turned into the question an administrator
// asks: does the data source exist, and does the login work?
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AdapterLibrary.h"

namespace tessel_probe {

enum class CheckOutcome {
    Works,               // the database opened
    NoDataSource,        // no ODBC data source of that name (IM002)
    LoginRefused,        // the data source refused the user or password (28000)
    ConnectFailed,       // the data source exists, the connect failed for another cause
    ConnectionNotOpened  // tessel2_connectionOpen itself failed
};

struct CheckResult {
    CheckOutcome outcome = CheckOutcome::Works;
    std::uint32_t nodes = 0;
    std::vector<std::string> causes;  // what the adapter logged, oldest first
};

// Which outcome a failed connect's logged cause means; `defined` is the
// driver manager's answer whether the data source exists (empty: unknown).
CheckOutcome ClassifyConnectFailure(const std::string& cause, std::optional<bool> defined);

// Opens connection `name` through `library`, counts its nodes, closes it,
// and reads its log for the connect's cause. `dataSource` is the DSN
// setting that was saved.
CheckResult CheckConnection(const AdapterLibrary& library, const std::string& name, const std::string& dataSource);

}  // namespace tessel_probe
