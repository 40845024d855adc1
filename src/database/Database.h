#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

    // A statement handle on the open connection, forward-only and
    // read-only, with the query time-out set unless the driver refuses it:
    // one that an earlier statement handed back, or a new one. Throws
    // DatabaseError.
    OdbcHandle NewStatement();

    // Takes back a statement handle whose cursor may still be open and whose
    // attributes are as NewStatement left them; it serves a later statement
    // of the same open connection. A connection that runs many short
    // statements (the discovery of a large site) so neither allocates a
    // handle nor sets its time-out for each. A handle the driver will not
    // close, or one of an earlier open, is freed instead.
    void ReturnStatement(OdbcHandle statement, std::uint64_t openCount) noexcept;

    // Counts the opens; a statement belongs to the open it was made in.
    std::uint64_t OpenCount() const { return openCount_; }

private:
    static constexpr std::size_t kIdleStatements = 4;

    static constexpr std::size_t kAttributes = 4;
    static std::size_t Index(StatementAttribute attribute) { return static_cast<std::size_t>(attribute); }

    OdbcHandle environment_;
    OdbcHandle connection_;
    std::uint32_t queryTimeout_ = 0;
    Logger* logger_ = nullptr;
    std::array<bool, kAttributes> refused_{};  // on the open connection
    std::array<bool, kAttributes> warned_{};   // in the life of this object
    std::uint64_t openCount_ = 0;
    std::vector<OdbcHandle> idleStatements_;  // of the open connection
};

}  // namespace tessel
