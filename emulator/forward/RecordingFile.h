// A recording of what a real server answered: an SQLite file that the
// forwarding driver appends to and the emulator replays. One object per
// file and process, shared by every connection that records into it.
//
// Schema (docs/emulator.md describes it for readers of a recording):
//   recording_session(id, started_utc, data_source, connection_string)
//       one row per connection; of the connection string only the keys
//       known to hold no secret (BackendSettings.h)
//   recorded_statement(id, session, text, occurrence, started_utc,
//                      duration_us, row_count, outcome)
//       text as the adapter sent it (before the rewrite); occurrence counts
//       the same text in this file from 1; outcome is 'rows', 'failed'
//       (execution failed) or 'failed_fetch' (rows, then a failure), and
//       stays NULL until the answer's last row is stored: an answer
//       without it was cut short
//   recorded_column(statement, position, name, sql_type, column_size,
//                   decimal_digits, nullable)
//   recorded_diagnostic(statement, record, sqlstate, native_error, message)
//   recorded_row(statement, row_number, c1, c2, ...)
//       cN is column N as delivered: NULL, INTEGER, REAL, TEXT (UTF-8;
//       timestamps as 'YYYY-MM-DD HH:MM:SS[.fffffffff]') or BLOB
//
// The file holds the site's data in clear. A new one is made by this
// process alone (exclusively, mode 0600, and so its -wal and -shm); an
// existing one is appended to only when it is a regular file of the
// caller's own that already is a recording.
#pragma once

#include "sqlite/SqliteDatabase.h"

#include <sql.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace verdanta_forward {

struct RecordedCell {
    enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string bytes;
    bool utf16 = false;  // Text held as UTF-16 code units, stored as UTF-8
};
using RecordedRow = std::vector<RecordedCell>;

struct RecordedColumn {
    std::string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
};

struct RecordedDiagnostic {
    std::string sqlState;
    SQLINTEGER native = 0;
    std::string message;
};

class RecordingFile {
public:
    // The file of this path, opened (and made) on first use. Raises
    // OdbcError HY000 when it cannot be opened or made, is not the
    // caller's own regular file, or is not a recording.
    static std::shared_ptr<RecordingFile> Open(const std::string& path);

    explicit RecordingFile(const std::string& path);

    std::int64_t AddSession(const std::string& dataSource, const std::string& connectionString);
    // A new statement answer with its occurrence number.
    std::int64_t AddStatement(std::int64_t session, const std::string& text);
    void AddColumns(std::int64_t statement, const std::vector<RecordedColumn>& columns);
    // Rows numbered from `firstRow`.
    void AddRows(std::int64_t statement, std::int64_t firstRow, const std::vector<RecordedRow>& rows);
    void Finish(std::int64_t statement, std::int64_t durationMicroseconds, std::int64_t rowCount,
                const std::string& outcome, const std::vector<RecordedDiagnostic>& diagnostics);

private:
    void CreateTables();
    void Execute(const std::string& sql);
    // Ends a failed transaction; a failure of its own would hide the cause.
    void RollBackQuietly() noexcept;
    void EnsureValueColumns(size_t count);

    std::mutex mutex_;
    verdanta_emulator::SqliteHandle db_;
    size_t valueColumns_ = 0;
    std::map<std::string, std::int64_t> occurrences_;  // text -> last occurrence in the file
};

}  // namespace verdanta_forward
