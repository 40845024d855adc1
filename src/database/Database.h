#pragma once

#include <cstdint>
#include <string>

#include "database/OdbcHandle.h"

namespace tessel {

// The ODBC connection of one adapter connection: closed or open. Every
// statement made on it carries the query time-out.
class Database {
public:
    Database();
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void SetQueryTimeout(std::uint32_t seconds) { queryTimeout_ = seconds; }
    std::uint32_t QueryTimeout() const { return queryTimeout_; }

    // Connects with the complete connection string; the driver manager never
    // prompts. True when the connection is open afterwards; throws
    // DatabaseError when the driver refuses.
    bool Open(const std::string& connectionString);

    // Disconnects; errors of a connection already lost are ignored.
    void Close() noexcept;

    bool IsOpen() const { return static_cast<bool>(connection_); }

    // A new statement handle on the open connection, forward-only and
    // read-only, with the query time-out set. Throws DatabaseError.
    OdbcHandle NewStatement();

private:
    OdbcHandle environment_;
    OdbcHandle connection_;
    std::uint32_t queryTimeout_ = 0;
};

}  // namespace tessel
