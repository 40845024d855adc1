#include "ReplaySource.h"

#include "../sqlite/SqliteDatabase.h"
#include "OdbcError.h"

#include <map>
#include <mutex>
#include <utility>

namespace verdanta_emulator {
namespace {

std::string ColumnText(sqlite3_stmt* stmt, int index) {
    const auto* text = sqlite3_column_text(stmt, index);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

SqliteStatement Prepared(sqlite3* db, const char* sql) {
    try {
        return PrepareSqlite(db, sql);
    } catch (const SqliteError& error) {
        throw OdbcError("HY000", std::string("General error: the replay file is not a recording: ") + error.what());
    }
}

// How often this process has asked for each text of each recording.
std::int64_t NextOccurrence(const std::string& path, const std::string& text) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::int64_t> asked;
    std::lock_guard<std::mutex> lock(mutex);
    return ++asked[{path, text}];
}

}  // namespace

ReplayAnswer NextReplayAnswer(sqlite3* recording, const std::string& recordingPath, const std::string& text) {
    const std::int64_t occurrence = NextOccurrence(recordingPath, text);
    SqliteStatement find = Prepared(recording,
                                    "SELECT id, coalesce(outcome, 'rows') FROM recorded_statement WHERE text = ?1 "
                                    "ORDER BY occurrence <= ?2 DESC, abs(occurrence - ?2), id LIMIT 1");
    sqlite3_bind_text(find.get(), 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(find.get(), 2, occurrence);
    if (sqlite3_step(find.get()) != SQLITE_ROW) {
        throw OdbcError("42000", "statement not in the recording: " + text);
    }
    ReplayAnswer answer;
    answer.statement = sqlite3_column_int64(find.get(), 0);
    answer.outcome = ColumnText(find.get(), 1);

    SqliteStatement columns = Prepared(recording,
                                       "SELECT name, sql_type, column_size, decimal_digits FROM recorded_column "
                                       "WHERE statement = ?1 ORDER BY position");
    sqlite3_bind_int64(columns.get(), 1, answer.statement);
    while (sqlite3_step(columns.get()) == SQLITE_ROW) {
        ReplayColumn column;
        column.name = ColumnText(columns.get(), 0);
        column.sqlType = static_cast<SQLSMALLINT>(sqlite3_column_int(columns.get(), 1));
        column.size = static_cast<SQLULEN>(sqlite3_column_int64(columns.get(), 2));
        column.digits = static_cast<SQLSMALLINT>(sqlite3_column_int(columns.get(), 3));
        answer.columns.push_back(column);
    }

    SqliteStatement diagnostic = Prepared(recording,
                                          "SELECT sqlstate, message FROM recorded_diagnostic WHERE statement = ?1 "
                                          "ORDER BY record LIMIT 1");
    sqlite3_bind_int64(diagnostic.get(), 1, answer.statement);
    if (sqlite3_step(diagnostic.get()) == SQLITE_ROW) {
        answer.sqlState = ColumnText(diagnostic.get(), 0);
        answer.message = ColumnText(diagnostic.get(), 1);
    } else if (answer.outcome != "rows") {
        answer.sqlState = "HY000";
        answer.message = "General error (recorded without diagnostics)";
    }
    return answer;
}

}  // namespace verdanta_emulator
