// SQL functions the rewritten statements call, registered on a connection
// for as long as this object lives (it must go before the database closes):
//   vem_fail('21000', 'text')  raises an error whose SQLSTATE is 21000
//   vem_n_param(path, outer parameter, time, outer rowid, 'p')
//                              the continuous N_PARAM('p') of an AG_C_DATA row:
//                              the NUMBER_VALUE of p's row at the row's path
//                              and time text. Rows of one text pair by
//                              occurrence in stored order (rowid): the k-th
//                              row of the outer parameter takes the k-th row
//                              of p, or NULL when p holds fewer; p holding
//                              more rows than the outer parameter is a key
//                              held twice (21000).
//   vem_batch_n_param('AG_D_DATA', path, batch, NULL, 'p')
//   vem_batch_n_param('AG_R_DATA', path, batch, replicate, 'p')
//                              the discrete or replicate N_PARAM('p'): the
//                              NUMBER_VALUE of p's one row in that key, NULL
//                              without one, 21000 when it holds more.
// Each call is a lookup of its own through one prepared statement, so a read
// of many N_PARAM columns costs in proportion to its columns and rows; the
// outer parameter's rows, the same for all N_PARAM columns of one row, are
// looked up once per row.
#pragma once

#include "../sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace verdanta_emulator {

// The rowids of the last outer key that vem_n_param looked up, kept for the
// next call while the key and the database's content are the same.
class OuterKeyRows {
public:
    bool Holds(sqlite3* db, sqlite3_value* path, sqlite3_value* parameter, sqlite3_value* time) const;
    void Keep(sqlite3* db, sqlite3_value* path, sqlite3_value* parameter, sqlite3_value* time,
              std::vector<std::int64_t> found);

    std::vector<std::int64_t> rowids;  // in stored order

private:
    bool valid_ = false;
    std::string key_;
    std::pair<std::uint64_t, std::int64_t> version_{0, -1};
};

class ServerFunctions {
public:
    explicit ServerFunctions(sqlite3* db);
    ServerFunctions(const ServerFunctions&) = delete;
    ServerFunctions& operator=(const ServerFunctions&) = delete;

    // The lookups of one key's rows, prepared on first use; null when the
    // database has no such table.
    sqlite3_stmt* KeyRows();
    sqlite3_stmt* BatchRows(bool replicate);

    OuterKeyRows& OuterKeys() { return outerKeys_; }

private:
    sqlite3_stmt* Prepared(SqliteStatement& statement, const char* sql);

    sqlite3* db_;
    SqliteStatement keyRows_;
    SqliteStatement discreteRows_;
    SqliteStatement replicateRows_;
    OuterKeyRows outerKeys_;
};

// For the message of an error raised by vem_fail: true, with its SQLSTATE
// and text; false for any other message.
bool ServerErrorOf(const std::string& message, std::string& sqlState, std::string& text);

}  // namespace verdanta_emulator
