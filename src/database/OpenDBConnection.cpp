#include "database/OpenDBConnection.h"

#include <boost/format.hpp>

#include "common/Exception.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "logging/Logger.h"

namespace tessel {

namespace {

// Drivers may quote the connection string in their messages; the password
// never leaves in one.
std::string WithoutPassword(std::string text, const std::string& password)
{
    if (password.empty()) {
        return text;
    }
    for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3)) {
        text.replace(at, password.size(), "***");
    }
    return text;
}

// A value that could end its attribute early (";"), open or close a braced
// value, or lose its outer blanks is given in braces with its closing braces
// doubled, so no user name or password can add attributes to the string. Any
// other value stands as it is.
std::string ConnectionValue(const std::string& value)
{
    const bool plain = value.find_first_of(";{}") == std::string::npos &&
                       (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain) {
        return value;
    }
    std::string braced = "{";
    for (char c : value) {
        braced += c;
        if (c == '}') {
            braced += '}';
        }
    }
    return braced + "}";
}

}  // namespace

ConnectionStrings MakeConnectionStrings(const std::string& dataSource, const std::string& userName,
                                        const std::string& password)
{
    ConnectionStrings strings;
    strings.connect = dataSource.compare(0, 4, "DSN=") == 0 ? dataSource : (boost::format("DSN=%1%;") % dataSource).str();
    strings.loggable = strings.connect;
    if (!userName.empty()) {
        strings.connect +=
            (boost::format("Uid=%1%;Pwd=%2%;") % ConnectionValue(userName) % ConnectionValue(password)).str();
        strings.loggable += (boost::format("Uid=%1%;") % ConnectionValue(userName)).str();
    }
    return strings;
}

bool OpenDBConnection(Logger& logger, Database& database, const std::string& dataSource,
                      const std::string& userName, const std::string& password)
{
    // What the driver refuses on this connection is told in its log.
    database.SetLogger(logger);
    if (database.IsOpen()) {
        return true;
    }
    logger.Log(LogLevel::Debug, "OpenDBConnection: Connecting...");
    const ConnectionStrings strings = MakeConnectionStrings(dataSource, userName, password);
    try {
        if (database.Open(strings.connect)) {
            logger.Log(LogLevel::Debug, "OpenDBConnection: Connected.");
        } else {
            logger.Log(LogLevel::Error,
                       (boost::format("OpenDBConnection: Unable to open database connection with query: %1%") %
                        strings.loggable)
                           .str());
        }
    } catch (const DatabaseError& error) {
        throw Exception(
            (boost::format("OpenDBConnection: Unable to open database connection with connection string: %1%: %2%.") %
             strings.loggable % WithoutPassword(error.ErrorText(), password))
                .str());
    }
    return database.IsOpen();
}

}  // namespace tessel
