// Fault switches that tests set in the EMULATOR_FAULTS table of the database
// file, from any connection, also while the connection under test is open:
//
//   KIND             effect                                           consumed
//   fail_statement   next execute fails with SQLSTATE/MESSAGE          yes
//   fail_fetch       next fetch fails with SQLSTATE/MESSAGE            yes
//   drop_connection  next execute or fetch fails with 08S01, and every
//                    later call on that connection too, until a new
//                    connect                                          yes
//   refuse_connect   every connect fails with SQLSTATE/MESSAGE         no (delete the row)
//   delay_statement  next execute sleeps DELAY_MS first; past the
//                    statement's query time-out it fails with HYT00    yes
//
// Switches that make the driver behave as some real drivers do; each holds
// until its row is deleted:
//
//   refuse_attribute  SQLSetStmtAttr of the attribute named by MATCH (as
//                     in "SQL_ATTR_QUERY_TIMEOUT"; NULL: every attribute
//                     the driver knows) fails with SQLSTATE (HYC00)
//   fail_disconnect   SQLDisconnect fails with SQLSTATE (25000) when the
//                     connection has run a statement since its last
//                     SQLEndTran: the driver holds a transaction open
//   require_noprompt  SQLDriverConnect with any completion but
//                     SQL_DRIVER_NOPROMPT fails with IM008: there is no
//                     dialog to complete the connection with
//   no_total          SQLGetData reports SQL_NO_TOTAL instead of the
//                     remaining length while a text or binary value does
//                     not fit (statements executed after it is set)
//   decimal_values    DOUBLE and FLOAT result columns are reported as
//                     SQL_DECIMAL, or SQL_NUMERIC when MESSAGE is 'NUMERIC',
//                     and read as text (statements executed after it is set)
//
// MATCH, when not NULL, limits a row to statements whose text contains it
// (for refuse_attribute it names the attribute).
// SQLSTATE and MESSAGE may be NULL for a default. A consumed row is deleted
// by the connection that fired it, so exactly one statement sees it.
// A replay (ReplayFrom) reads no switches: a recording is answered as it
// was recorded, whatever tables the file holds.
#pragma once

#include <sqlite3.h>

#include "../sqlite/SqliteDatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace verdanta_emulator {

struct Fault {
    std::int64_t rowid = 0;
    std::string kind;
    std::string sqlState;
    std::string message;
    std::int64_t delayMs = 0;
    std::optional<std::string> match;
};

class FaultSwitches {
public:
    // Disarmed switches never read the table: a replay answers as recorded.
    explicit FaultSwitches(sqlite3* db, bool armed = true) : db_(db), armed_(armed) {}

    // Re-reads the table (once per statement execution) when this or another
    // connection changed the database since the last read.
    void Refresh();
    // Re-reads only when this connection changed the database since the last
    // read; other connections cannot commit while a result is being read.
    void RefreshIfChanged();
    // Returns and deletes the first armed fault of `kind` that matches.
    std::optional<Fault> Take(const char* kind, const std::string& statement);
    std::optional<Fault> Peek(const char* kind) const;
    // The first row of `kind` whose MATCH is NULL or exactly `name`.
    std::optional<Fault> PeekNamed(const char* kind, const std::string& name) const;

private:
    // The database's data version: it moves when another connection
    // commits, where this connection's own changes show in its change count.
    std::int64_t DataVersion();

    sqlite3* db_;
    bool armed_;
    std::vector<Fault> faults_;
    std::int64_t seenChanges_ = -1;
    std::int64_t seenVersion_ = -1;
    SqliteStatement dataVersion_;
};

}  // namespace verdanta_emulator
