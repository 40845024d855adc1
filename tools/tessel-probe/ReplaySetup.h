// Runs probe commands against a recording instead of the server: a private
// ODBC set-up in a temporary folder, where the data source of the
// connection's configuration is the emulator driver over the recording.
// The process environment (ODBCINI, ODBCSYSINI) points at it while the
// object lives; the adapter is loaded afterwards and reads it.
#pragma once

#include <filesystem>
#include <string>

namespace tessel_probe {

class ReplaySetup {
public:
    // Throws UsageError when the recording or the driver is missing, and
    // ProbeError when the connection's configuration cannot be read.
    ReplaySetup(const std::string& connection, const std::string& recording, const std::string& driver);
    ~ReplaySetup();
    ReplaySetup(const ReplaySetup&) = delete;
    ReplaySetup& operator=(const ReplaySetup&) = delete;

private:
    std::filesystem::path folder_;
};

// The connections of this process record into `recording` when their data
// source is the forwarding driver (it reads VERDANTA_RECORD_TO); a call
// whose answer cannot be recorded fails (VERDANTA_RECORD_REQUIRED).
void RecordInto(const std::string& recording);

}  // namespace tessel_probe
