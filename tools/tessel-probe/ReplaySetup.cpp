/*
 * Builds a throwaway ODBC set-up so that the adapter reads a recording instead of a server. The
 * constructor checks the recording and the driver, reads the connection's data source name, and
 * makes a temporary folder with an empty odbcinst.ini and an odbc.ini whose section for that data
 * source names the driver and the recording. It then points ODBCSYSINI and ODBCINI there, and the
 * destructor removes the folder. RecordInto only sets two environment variables.
 */
#include "ReplaySetup.h"

#include "ProbeError.h"
#include "common/Exception.h"
#include "configuration/Configuration.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace tessel_probe {

namespace {

// odbc.ini values end at the line; braces would be taken literally.
void CheckIniValue(const std::string& what, const std::string& value)
{
    // A line break would start a new line, and so a new entry, in odbc.ini.
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw UsageError(what + " must not hold a line break");
    }
}

}  // namespace

ReplaySetup::ReplaySetup(const std::string& connection, const std::string& recording, const std::string& driver)
{
    if (!std::filesystem::is_regular_file(recording)) {
        throw UsageError("the recording '" + recording + "' is not a file");
    }
    if (driver.empty()) {
        throw UsageError("--replay needs the emulator driver: --replay-driver PATH or $VERDANTA_EMULATOR_DRIVER");
    }
    if (!std::filesystem::is_regular_file(driver)) {
        throw UsageError("the emulator driver '" + driver + "' is not a file");
    }
    std::string dataSource;
    try {
        const tessel::Configuration configuration(connection);
        dataSource = configuration.DSN();
    } catch (const tessel::Exception& failure) {
        throw ProbeError("connection '" + connection + "' cannot be read: " + failure.FullText());
    }
    // The name becomes a section header, where brackets or line breaks would change the file's
    // structure.
    if (dataSource.empty() || dataSource.find_first_of("[]\r\n") != std::string::npos) {
        throw ProbeError("connection '" + connection + "' names no usable data source");
    }
    // Absolute paths do not depend on the working directory at the time the driver reads them.
    const std::string recordingPath = std::filesystem::absolute(recording).string();
    const std::string driverPath = std::filesystem::absolute(driver).string();
    CheckIniValue("the recording's path", recordingPath);
    CheckIniValue("the driver's path", driverPath);

    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-probe-replay-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place, which is why the string's own buffer is passed; after
    // success, pattern holds the folder's real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw ProbeError("cannot make a temporary folder for the replay");
    }
    folder_ = pattern;
    // Each temporary stream creates its file and is closed at the end of its statement, so
    // odbc.ini is complete before the environment points at it.
    std::ofstream(folder_ / "odbcinst.ini");
    std::ofstream(folder_ / "odbc.ini") << "[" << dataSource << "]\nDriver = " << driverPath
                                        << "\nReplayFrom = " << recordingPath << "\n";
    ::setenv("ODBCSYSINI", folder_.c_str(), 1);
    ::setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
}

ReplaySetup::~ReplaySetup()
{
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void RecordInto(const std::string& recording)
{
    ::setenv("VERDANTA_RECORD_TO", std::filesystem::absolute(recording).c_str(), 1);
    // A record run is for the recording: an answer that cannot be stored
    // fails the command instead of leaving a recording cut short.
    ::setenv("VERDANTA_RECORD_REQUIRED", "1", 1);
}

}  // namespace tessel_probe
