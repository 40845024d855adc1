// The failure that driver code raises; entry points turn it into a
// diagnostic record and SQL_ERROR.
#pragma once

#include <stdexcept>
#include <string>

namespace verdanta_emulator {

class OdbcError : public std::runtime_error {
public:
    OdbcError(std::string sqlstate, const std::string& message)
        : std::runtime_error(message), sqlstate_(std::move(sqlstate)) {}
    const std::string& SqlState() const noexcept { return sqlstate_; }

private:
    std::string sqlstate_;
};

}  // namespace verdanta_emulator
