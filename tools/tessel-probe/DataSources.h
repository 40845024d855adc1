// The data sources the ODBC driver manager knows (user and system), asked
// directly: whether a configured name exists does not depend on what the
// adapter's log says about a failed connect.
#pragma once

#include <optional>
#include <string>

namespace tessel_probe {

// The data source name a configuration's DSN setting names: the setting
// itself, or the DSN attribute of a connection string "DSN=name;...".
std::string DataSourceName(const std::string& dsnSetting);

// Whether the driver manager defines data source `name` (its names are
// compared ignoring ASCII case, as the driver manager looks them up); empty
// when the driver manager cannot be asked.
std::optional<bool> DataSourceDefined(const std::string& name);

}  // namespace tessel_probe
