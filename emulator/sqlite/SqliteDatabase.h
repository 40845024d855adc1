// RAII owners of SQLite connections and prepared statements, shared by the
// driver and the dataset tools.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace verdanta_emulator {

struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};

using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens (and with `create` creates) a database file; raises SqliteError.
inline SqliteHandle OpenSqlite(const std::string& path, bool create) {
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        const std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw SqliteError("cannot open database '" + path + "': " + message);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    return db;
}

inline SqliteStatement PrepareSqlite(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    SqliteStatement stmt(raw);
    if (rc != SQLITE_OK) {
        throw SqliteError(sqlite3_errmsg(db));
    }
    return stmt;
}

// Runs one or more statements that return no rows of interest.
inline void ExecSqlite(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

}  // namespace verdanta_emulator
