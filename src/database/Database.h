#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "database/OdbcHandle.h"

namespace tessel {

class DatabaseError;
class Logger;

// The statement attributes a driver may refuse without stopping any work.
enum class StatementAttribute { QueryTimeout, RowArraySize, RowsFetchedPointer, RowStatusPointer };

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

    // The log that takes this connection's warnings; it must outlive them.
    void SetLogger(Logger& logger) { logger_ = &logger; }

    // False once the driver has refused the attribute on the open
    // connection: it is not asked again until the next open.
    bool Accepts(StatementAttribute attribute) const { return !refused_[Index(attribute)]; }
    // Remembers the refusal; the first refusal of each attribute is logged
    // once as a Warning, with the value asked for and what the connection
    // does without it.
    void NoteRefusal(StatementAttribute attribute, std::uint64_t value, const DatabaseError& error);

    // Connects with the complete connection string; the driver manager never
    // prompts. True when the connection is open afterwards; throws
    // DatabaseError when the driver refuses.
    bool Open(const std::string& connectionString);

    // Disconnects; errors of a connection already lost are ignored.
    void Close() noexcept;

    bool IsOpen() const { return static_cast<bool>(connection_); }

    // A new statement handle on the open connection, forward-only and
    // read-only, with the query time-out set unless the driver refuses it.
    // Throws DatabaseError.
    OdbcHandle NewStatement();

private:
    static constexpr std::size_t kAttributes = 4;
    static std::size_t Index(StatementAttribute attribute) { return static_cast<std::size_t>(attribute); }

    OdbcHandle environment_;
    OdbcHandle connection_;
    std::uint32_t queryTimeout_ = 0;
    Logger* logger_ = nullptr;
    std::array<bool, kAttributes> refused_{};  // on the open connection
    std::array<bool, kAttributes> warned_{};   // in the life of this object
};

}  // namespace tessel
