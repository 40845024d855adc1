// SQL functions the rewritten statements call, registered on a connection
// for as long as this object lives (it must go before the database closes):
//   vem_fail('21000', 'text')  raises an error whose SQLSTATE is 21000
//   vem_n_param(path, outer parameter, time, outer rowid, 'p', columns)
//                              the continuous N_PARAM('p') of an AG_C_DATA row:
//                              the NUMBER_VALUE of p's row at the row's path
//                              and time text. Rows of one text pair by
//                              occurrence in stored order (rowid): the k-th
//                              row of the outer parameter takes the k-th row
//                              of p, or NULL when p holds fewer; p holding
//                              more rows than the outer parameter is a key
//                              held twice (21000). `columns` is the number
//                              of N_PARAM calls in the row's SELECT.
//   vem_batch_n_param('AG_D_DATA', path, batch, NULL, 'p')
//   vem_batch_n_param('AG_R_DATA', path, batch, replicate, 'p')
//                              the discrete or replicate N_PARAM('p'): the
//                              NUMBER_VALUE of p's one row in that key, NULL
//                              without one, 21000 when it holds more.
// A continuous N_PARAM reads every parameter's rows at the outer row's path
// and time once (through the index IX_C_KEY) for all N_PARAM columns of
// that row; in a database without that index each call is a lookup of its
// own, the outer parameter's rows once per row. Discrete and replicate
// N_PARAM calls are a lookup each.
#pragma once

#include "../sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace verdanta_emulator {

struct ValueFreer {
    void operator()(sqlite3_value* value) const noexcept { sqlite3_value_free(value); }
};
using ValueCopy = std::unique_ptr<sqlite3_value, ValueFreer>;

// Every parameter's rows at the last (path, time) key of AG_C_DATA that
// vem_n_param read, kept while the key and the database's content are the
// same. A key is read only while it holds not many more rows than its row
// has N_PARAM columns: on a wide path a read of a few of its parameters
// looks each up instead.
class TimeKeyRows {
public:
    struct Rows {
        std::vector<std::int64_t> rowids;  // in stored order
        std::vector<ValueCopy> values;     // NUMBER_VALUE of each
    };
    enum class Loaded { Yes, TooWide, Failed };

    // Reads the key's rows unless they are kept; `columns` is how many
    // N_PARAM columns the statement's row has. Failed: the error is set on
    // the context.
    Loaded Load(sqlite3_context* context, sqlite3_stmt* lookup, sqlite3_value* path, sqlite3_value* time,
                std::int64_t columns);
    // The rows of `parameter` at the key, or null when it has none.
    const Rows* Find(sqlite3_value* parameter) const;

private:
    bool valid_ = false;
    std::string key_;
    std::pair<std::uint64_t, std::int64_t> version_{0, -1};
    std::unordered_map<std::string, Rows> rows_;
    std::vector<Rows*> filled_;  // the entries of rows_ that the kept key filled
    // A path found too wide for a row of so many columns is not read again.
    std::string widePath_;
    std::int64_t wideColumns_ = 0;
};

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
    // The rows of one (path, time) key, every parameter's; null in a
    // database without the index IX_C_KEY.
    sqlite3_stmt* TimeRows();
    TimeKeyRows& TimeKey() { return timeKey_; }

private:
    sqlite3_stmt* Prepared(SqliteStatement& statement, const char* sql);

    sqlite3* db_;
    SqliteStatement keyRows_;
    SqliteStatement discreteRows_;
    SqliteStatement replicateRows_;
    OuterKeyRows outerKeys_;
    SqliteStatement timeRows_;
    bool timeRowsMissing_ = false;
    TimeKeyRows timeKey_;
};

// For the message of an error raised by vem_fail: true, with its SQLSTATE
// and text; false for any other message.
bool ServerErrorOf(const std::string& message, std::string& sqlState, std::string& text);

}  // namespace verdanta_emulator
