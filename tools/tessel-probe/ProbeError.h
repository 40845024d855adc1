// The failures the probe reports to its user. Each becomes one message on
// standard error and a non-zero exit code in main.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessel_probe {

// Something the probe could not do: a library that does not load, a tag that
// does not exist, a file that cannot be written.
class ProbeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line that does not say what the probe should do (exit code 2).
class UsageError : public ProbeError {
public:
    using ProbeError::ProbeError;
};

// An export of the adapter answered with a status other than TESSEL2_OK.
class StatusError : public ProbeError {
public:
    StatusError(std::string exportName, std::uint32_t status);

    const std::string& ExportName() const { return exportName_; }
    std::uint32_t Status() const { return status_; }

private:
    std::string exportName_;
    std::uint32_t status_;
};

}  // namespace tessel_probe
