/*
 * Opens a recording file through SQLite for reading only, and turns one statement text into the
 * recorded answer to give back. OpenRecordingForReplay builds a percent-escaped file: URI, opens
 * it, stops the connection from trusting its schema and checks that schema before handing back the
 * handle. NextReplayAnswer counts how often this process has asked for the text, picks the
 * recorded_statement row nearest that count, then reads its columns, row total and first
 * diagnostic, checking each against the schema and the recorded totals. The occurrence counter is
 * one per process and keyed by path and text, so every handle replaying the same file shares one
 * sequence.
 */
#include "ReplaySource.h"

#include "OdbcError.h"
#include "RecordingSchema.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace verdanta_emulator {
namespace {

// A NULL column reads as an empty string, so nothing is built from a null pointer.
std::string ColumnText(sqlite3_stmt* stmt, int index) {
    const auto* text = sqlite3_column_text(stmt, index);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// A statement that cannot be prepared means the file lacks a table or column a recording has, so
// it is reported as HY000 "not a recording" rather than as a bare SQLite error.
SqliteStatement Prepared(sqlite3* db, const char* sql) {
    try {
        return PrepareSqlite(db, sql);
    } catch (const SqliteError& error) {
        throw OdbcError("HY000", std::string("General error: the replay file is not a recording: ") + error.what());
    }
}

// Only builds the error; each caller throws it.
OdbcError Damaged(std::int64_t statement, const std::string& what) {
    return OdbcError("HY000", "General error: the recording disagrees with its own schema: answer " +
                                  std::to_string(statement) + " " + what);
}

// How often this process has asked for each text of each recording.
std::int64_t NextOccurrence(const std::string& path, const std::string& text) {
    // The map is shared by every caller in the process, so each count is taken under the lock; the
    // first ask of a text returns 1.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::int64_t> asked;
    std::lock_guard<std::mutex> lock(mutex);
    return ++asked[{path, text}];
}

// A file: URI of the path; every byte outside the unreserved ones escaped,
// so '?' or '#' in a folder name stays part of the path.
std::string FileUri(const std::string& path, const char* parameters) {
    std::string uri = "file:";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            // Four bytes hold '%', two hex digits and the terminator; a space (0x20), for example,
            // becomes %20.
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?" + parameters;
}

bool FolderWritable(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "data.db" gives ".", "/data.db" gives "/", and "/a/b.db" gives "/a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::access(folder.c_str(), W_OK) == 0;
}

size_t ValueColumns(sqlite3* db) {
    // table_xinfo counts hidden columns as well; the row table's other two columns are subtracted,
    // so 5 columns give 3 value columns and fewer than 3 give 0.
    SqliteStatement count = Prepared(db, "SELECT count(*) FROM pragma_table_xinfo('recorded_row')");
    const std::int64_t columns = sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
    return columns > 2 ? static_cast<size_t>(columns - 2) : 0;
}

}  // namespace

SqliteHandle OpenRecordingForReplay(const std::string& path) {
    // Where no -shm can be made, SQLite reads the file as it stands.
    const std::string uri = FileUri(path, FolderWritable(path) ? "mode=ro" : "mode=ro&immutable=1");
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_URI makes SQLite read the mode and immutable parameters of the URI.
    const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // The handle is owned before rc is checked, so a connection SQLite made for a failed open is
    // still closed.
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        // With no connection at all, only the generic text of the result code is available.
        const std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw OdbcError("08001", "Client unable to establish connection: cannot open the recording '" + path +
                                     "': " + message);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // The schema is distrusted before RecordingSchemaProblem queries it, so the check itself calls
    // no function named in the file.
    DistrustSchema(db.get());
    size_t valueColumns = 0;
    const std::string problem = RecordingSchemaProblem(db.get(), valueColumns);
    if (!problem.empty()) {
        throw OdbcError("HY000", "General error: the replay file '" + path + "' is not a recording: " + problem);
    }
    return db;
}

ReplayAnswer NextReplayAnswer(sqlite3* recording, const std::string& recordingPath, const std::string& text) {
    const std::int64_t occurrence = NextOccurrence(recordingPath, text);
    // Rows with occurrence at or below the count sort first, then the nearest, then the lowest id.
    // With recorded occurrences 1, 2, 3, asking for the 5th gives 3 and the 2nd gives 2; with only
    // 3 and 4 recorded, the 1st gives 3.
    SqliteStatement find = Prepared(recording,
                                    "SELECT id, outcome, row_count FROM recorded_statement WHERE text = ?1 "
                                    "ORDER BY occurrence <= ?2 DESC, abs(occurrence - ?2), id LIMIT 1");
    // SQLITE_TRANSIENT has SQLite copy the text, and the explicit length keeps any embedded NUL
    // bytes.
    sqlite3_bind_text(find.get(), 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(find.get(), 2, occurrence);
    if (sqlite3_step(find.get()) != SQLITE_ROW) {
        throw OdbcError("42000", "statement not in the recording: " + text);
    }
    ReplayAnswer answer;
    answer.statement = sqlite3_column_int64(find.get(), 0);
    // A NULL outcome marks an answer whose recording never finished.
    if (sqlite3_column_type(find.get(), 1) == SQLITE_NULL) {
        throw OdbcError("HY000", "General error: the recording was cut short: answer " +
                                     std::to_string(answer.statement) + " to this statement was never completed");
    }
    answer.outcome = ColumnText(find.get(), 1);
    if (answer.outcome != "rows" && answer.outcome != "failed" && answer.outcome != "failed_fetch") {
        throw Damaged(answer.statement, "has the unknown outcome '" + answer.outcome + "'");
    }
    const std::int64_t rowCount = sqlite3_column_int64(find.get(), 2);

    SqliteStatement columns = Prepared(recording,
                                       "SELECT position, name, sql_type, column_size, decimal_digits "
                                       "FROM recorded_column WHERE statement = ?1 ORDER BY position");
    sqlite3_bind_int64(columns.get(), 1, answer.statement);
    while (sqlite3_step(columns.get()) == SQLITE_ROW) {
        // Positions must run 1, 2, 3 without gaps; positions 1, 3 fail at the second row, where 2
        // was expected.
        const auto expected = static_cast<std::int64_t>(answer.columns.size() + 1);
        if (sqlite3_column_type(columns.get(), 0) != SQLITE_INTEGER || sqlite3_column_int64(columns.get(), 0) != expected) {
            throw Damaged(answer.statement, "has a column at position " + ColumnText(columns.get(), 0) +
                                                " where position " + std::to_string(expected) + " belongs");
        }
        ReplayColumn column;
        column.name = ColumnText(columns.get(), 1);
        column.sqlType = static_cast<SQLSMALLINT>(sqlite3_column_int(columns.get(), 2));
        column.size = static_cast<SQLULEN>(sqlite3_column_int64(columns.get(), 3));
        column.digits = static_cast<SQLSMALLINT>(sqlite3_column_int(columns.get(), 4));
        answer.columns.push_back(column);
    }
    const size_t valueColumns = ValueColumns(recording);
    // The row table holds only c1..cN, so an answer with more columns could not have stored its
    // values.
    if (answer.columns.size() > valueColumns) {
        throw Damaged(answer.statement, "has " + std::to_string(answer.columns.size()) +
                                            " columns where the row table holds " + std::to_string(valueColumns));
    }

    // An answer of rows is whole only with every row it counted.
    if (answer.outcome == "rows" && !answer.columns.empty()) {
        // coalesce makes an answer with no stored rows read as count 0, min 1, max 0, so a
        // row_count of 0 passes. Three rows numbered 1 to 3 pass for a row_count of 3, while rows
        // numbered 1, 2, 4 fail because the max is not 3.
        SqliteStatement rows = Prepared(recording,
                                        "SELECT count(*), coalesce(min(row_number), 1), coalesce(max(row_number), 0) "
                                        "FROM recorded_row WHERE statement = ?1");
        sqlite3_bind_int64(rows.get(), 1, answer.statement);
        // An aggregate without GROUP BY always yields one row.
        sqlite3_step(rows.get());
        const std::int64_t stored = sqlite3_column_int64(rows.get(), 0);
        if (stored != rowCount || sqlite3_column_int64(rows.get(), 1) != 1 ||
            sqlite3_column_int64(rows.get(), 2) != stored) {
            throw OdbcError("HY000", "General error: the recording was cut short: answer " +
                                         std::to_string(answer.statement) + " holds " + std::to_string(stored) +
                                         " of its " + std::to_string(rowCount) + " rows");
        }
    }

    SqliteStatement diagnostic = Prepared(recording,
                                          "SELECT sqlstate, message FROM recorded_diagnostic WHERE statement = ?1 "
                                          "ORDER BY record LIMIT 1");
    sqlite3_bind_int64(diagnostic.get(), 1, answer.statement);
    // Only the first diagnostic by record is answered.
    if (sqlite3_step(diagnostic.get()) == SQLITE_ROW) {
        answer.sqlState = ColumnText(diagnostic.get(), 0);
        answer.message = ColumnText(diagnostic.get(), 1);
        // A valid SQLSTATE is exactly five digits or upper-case letters.
        const bool valid = answer.sqlState.size() == 5 &&
                           answer.sqlState.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
        // A "rows" answer keeps its diagnostic as recorded, checked or not; only a failure needs a
        // valid SQLSTATE.
        if (answer.outcome != "rows" && !valid) {
            throw Damaged(answer.statement, "holds a failure without a valid SQLSTATE");
        }
    } else if (answer.outcome != "rows") {
        // A failure recorded with no diagnostic still answers with a general HY000.
        answer.sqlState = "HY000";
        answer.message = "General error (recorded without diagnostics)";
    }
    return answer;
}

}  // namespace verdanta_emulator
