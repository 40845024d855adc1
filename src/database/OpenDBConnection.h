#pragma once

#include <string>

namespace tessel {

class Database;
class Logger;

// The ODBC connection string and the form of it that may be logged, which
// names the user but never carries the password.
struct ConnectionStrings {
    std::string connect;
    std::string loggable;
};

// A data source name that starts with "DSN=" is taken as a complete
// connection string; any other is wrapped as "DSN=<name>;". Credentials are
// appended only when a user name is given.
ConnectionStrings MakeConnectionStrings(const std::string& dataSource, const std::string& userName,
                                        const std::string& password);

// Opens the database unless it is open already. True when it is open on
// return. Throws Exception when the driver refuses the connection.
bool OpenDBConnection(Logger& logger, Database& database, const std::string& dataSource,
                      const std::string& userName, const std::string& password);

}  // namespace tessel
