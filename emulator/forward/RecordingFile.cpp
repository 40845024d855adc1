/*
 * Opens or creates the SQLite recording files and appends sessions, statement answers, their
 * columns, rows, diagnostics and outcome to them. Open hands out one shared object per path for as
 * long as some holder keeps it alive. The constructor refuses a path, or any of its journal files,
 * that is not a regular file of this user; it creates a missing file exclusively with its tables,
 * and otherwise checks the existing schema. Each writing method holds the object's mutex, and the
 * ids they return chain them: AddSession's id goes to AddStatement, whose id goes to AddColumns,
 * AddRows and Finish. Failures surface as OdbcError HY000, and the multi-row writes roll back
 * their transaction first.
 */
#include "RecordingFile.h"

#include "driver/OdbcError.h"
#include "driver/RecordingSchema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace verdanta_forward {

using verdanta_emulator::OdbcError;
using verdanta_emulator::PrepareSqlite;
using verdanta_emulator::SqliteStatement;

namespace {

// A new file starts with value columns c1 to c8; EnsureValueColumns adds more when a wider row
// arrives.
constexpr size_t kInitialValueColumns = 8;

// gmtime_r, unlike gmtime, shares no static buffer, which matters because several connections may
// record at once; the 20-character result fits in the 32-byte buffer.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The length is passed explicitly, so embedded NUL bytes are kept; SQLITE_TRANSIENT makes SQLite
// copy the text, since callers pass temporaries such as UtcNow() that die before the step.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The reset lets the same prepared statement be stepped again in the loops below; bindings survive
// the reset, so each pass rebinds every parameter.
void Step(sqlite3* db, sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw OdbcError("HY000", std::string("General error: the recording cannot be written: ") + sqlite3_errmsg(db));
    }
    sqlite3_reset(stmt);
}

// Returns rather than throws, so callers write throw CannotOpen(...) and the compiler sees that
// the path ends.
OdbcError CannotOpen(const std::string& path, const std::string& why) {
    return OdbcError("HY000", "General error: the recording '" + path + "' cannot be opened: " + why);
}

// SQLite's journal files of the recording: one that another user placed
// beside it would receive the recorded data.
void CheckCompanions(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        struct stat status {};
        // lstat does not follow links, so a symbolic link named like a journal counts as not a
        // regular file instead of being followed; a journal that does not exist is fine.
        if (::lstat((path + suffix).c_str(), &status) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
            throw CannotOpen(path, std::string("its ") + suffix + " file is not a regular file of this user");
        }
    }
}

// Closes the descriptor on every way out of CreateExclusively, including throws; a negative value
// means open failed and there is nothing to close.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// A new file that no one else made or can read. SQLite gives the -wal and
// -shm it makes the mode of this file.
void CreateExclusively(const std::string& path) {
    // With O_CREAT, O_EXCL fails if anything already exists at the path, so a file someone made
    // between the constructor's lstat and this open makes the constructor throw instead of writing
    // into it.
    const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0) throw CannotOpen(path, std::strerror(errno));
    // The umask may have taken bits away; the owner needs both.
    if (::fchmod(file.Get(), 0600) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw CannotOpen(path, std::strerror(error));
    }
}

// For example (1, 3) gives ", c1, c2, c3"; when from exceeds to the result is empty.
std::string ValueColumnsText(size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i <= to; ++i) text += ", c" + std::to_string(i);
    return text;
}

}  // namespace

// The map holds weak pointers, so the file closes when its last holder lets go and a later Open
// builds a new object; the static mutex keeps two threads from constructing the same path at once.
std::shared_ptr<RecordingFile> RecordingFile::Open(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<RecordingFile>> files;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto file = files[path].lock()) return file;
    auto file = std::make_shared<RecordingFile>(path);
    files[path] = file;
    return file;
}

RecordingFile::RecordingFile(const std::string& path) {
    CheckCompanions(path);
    bool created = false;
    struct stat status {};
    // A symbolic link at the path is refused rather than followed.
    if (::lstat(path.c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) throw CannotOpen(path, "it is a symbolic link");
        if (!S_ISREG(status.st_mode)) throw CannotOpen(path, "it is not a regular file");
        if (status.st_uid != ::geteuid()) throw CannotOpen(path, "it belongs to another user");
    } else if (errno == ENOENT) {
        CreateExclusively(path);
        created = true;
    } else {
        throw CannotOpen(path, std::strerror(errno));
    }
    try {
        sqlite3* raw = nullptr;
        // There is no SQLITE_OPEN_CREATE because the file exists by now, either checked above or
        // just made; NOFOLLOW refuses a link put in its place since.
        const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        // The handle is taken before rc is checked because SQLite may return one even on failure,
        // and it must still be closed.
        db_.reset(raw);
        if (rc != SQLITE_OK) throw CannotOpen(path, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        sqlite3_extended_result_codes(db_.get(), 1);
        verdanta_emulator::DistrustSchema(db_.get());
        // Waits up to 10000 ms for another process that holds the lock instead of failing with
        // SQLITE_BUSY at once.
        sqlite3_busy_timeout(db_.get(), 10000);
        if (created) {
            CreateTables();
        } else {
            const std::string problem = verdanta_emulator::RecordingSchemaProblem(db_.get(), valueColumns_);
            // An empty problem means the existing file already is a recording.
            if (!problem.empty()) {
                throw OdbcError("HY000", "General error: '" + path + "' is not a recording: " + problem);
            }
        }
    } catch (...) {
        // The connection is closed before the unlink; only a file that this call created is
        // removed, with any journals SQLite made for it, and an existing file is left as it was.
        db_.reset();
        if (created) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
        }
        throw;
    }
}

void RecordingFile::CreateTables() {
    // The journal mode is set before BEGIN because SQLite cannot switch into WAL inside a
    // transaction.
    Execute("PRAGMA journal_mode=WAL");
    Execute("BEGIN IMMEDIATE");
    // All tables commit together, so a new file never holds only some of them; valueColumns_ is
    // set only once the commit has succeeded.
    try {
        Execute("CREATE TABLE recording_session(id INTEGER PRIMARY KEY, started_utc TEXT, data_source TEXT, "
                "connection_string TEXT)");
        Execute("CREATE TABLE recorded_statement(id INTEGER PRIMARY KEY, session INTEGER, text TEXT NOT NULL, "
                "occurrence INTEGER NOT NULL, started_utc TEXT, duration_us INTEGER, row_count INTEGER, "
                "outcome TEXT)");
        // Serves the max(occurrence) lookup by text in AddStatement.
        Execute("CREATE INDEX recorded_statement_text ON recorded_statement(text, occurrence)");
        Execute("CREATE TABLE recorded_column(statement INTEGER, position INTEGER, name TEXT, sql_type INTEGER, "
                "column_size INTEGER, decimal_digits INTEGER, nullable INTEGER, PRIMARY KEY(statement, position))");
        Execute("CREATE TABLE recorded_diagnostic(statement INTEGER, record INTEGER, sqlstate TEXT, "
                "native_error INTEGER, message TEXT, PRIMARY KEY(statement, record))");
        Execute("CREATE TABLE recorded_row(statement INTEGER, row_number INTEGER" +
                ValueColumnsText(1, kInitialValueColumns) + ")");
        Execute("CREATE INDEX recorded_row_statement ON recorded_row(statement, row_number)");
        Execute("COMMIT");
    } catch (...) {
        RollBackQuietly();
        throw;
    }
    valueColumns_ = kInitialValueColumns;
}

void RecordingFile::RollBackQuietly() noexcept {
    // SQLite has already rolled back after some failures (a full disk).
    if (!sqlite3_get_autocommit(db_.get())) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void RecordingFile::Execute(const std::string& sql) {
    char* error = nullptr;
    // The message SQLite allocates is copied and freed with sqlite3_free before the throw.
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw OdbcError("HY000", "General error: the recording cannot be written: " + message);
    }
}

void RecordingFile::EnsureValueColumns(size_t count) {
    // For example, with 8 columns and count 10 this adds c9 and c10, raising valueColumns_ after
    // each ALTER; with count at or below the current width nothing runs.
    for (; valueColumns_ < count; ++valueColumns_) {
        Execute("ALTER TABLE recorded_row ADD COLUMN c" + std::to_string(valueColumns_ + 1));
    }
}

// A single insert outside any explicit transaction; the new row id is the session id.
std::int64_t RecordingFile::AddSession(const std::string& dataSource, const std::string& connectionString) {
    std::lock_guard<std::mutex> lock(mutex_);
    SqliteStatement insert = PrepareSqlite(
        db_.get(), "INSERT INTO recording_session(started_utc, data_source, connection_string) VALUES (?1, ?2, ?3)");
    BindText(insert.get(), 1, UtcNow());
    BindText(insert.get(), 2, dataSource);
    BindText(insert.get(), 3, connectionString);
    Step(db_.get(), insert.get());
    return sqlite3_last_insert_rowid(db_.get());
}

// The first time a text is seen in this process, its last occurrence in the file is read; later
// calls count on in memory. For example, if the file holds that text with occurrence 2, this call
// records 3 and the next one 4; a text the file lacks starts at 1.
std::int64_t RecordingFile::AddStatement(std::int64_t session, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto known = occurrences_.find(text);
    if (known == occurrences_.end()) {
        // Another process may have recorded into the same file before.
        SqliteStatement count =
            PrepareSqlite(db_.get(), "SELECT coalesce(max(occurrence), 0) FROM recorded_statement WHERE text = ?1");
        BindText(count.get(), 1, text);
        const std::int64_t before = sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
        known = occurrences_.emplace(text, before).first;
    }
    const std::int64_t occurrence = ++known->second;
    SqliteStatement insert = PrepareSqlite(
        db_.get(),
        "INSERT INTO recorded_statement(session, text, occurrence, started_utc) VALUES (?1, ?2, ?3, ?4)");
    sqlite3_bind_int64(insert.get(), 1, session);
    BindText(insert.get(), 2, text);
    sqlite3_bind_int64(insert.get(), 3, occurrence);
    BindText(insert.get(), 4, UtcNow());
    Step(db_.get(), insert.get());
    // The row id is read while mutex_ is still held, so another thread's insert through this
    // object cannot come between the step and the read.
    return sqlite3_last_insert_rowid(db_.get());
}

// Positions are 1-based vector indexes; INSERT OR REPLACE on the (statement, position) key lets a
// second call for the same statement overwrite the columns instead of failing.
void RecordingFile::AddColumns(std::int64_t statement, const std::vector<RecordedColumn>& columns) {
    std::lock_guard<std::mutex> lock(mutex_);
    Execute("BEGIN IMMEDIATE");
    try {
        SqliteStatement insert =
            PrepareSqlite(db_.get(), "INSERT OR REPLACE INTO recorded_column(statement, position, name, sql_type, "
                                     "column_size, decimal_digits, nullable) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        for (size_t i = 0; i < columns.size(); ++i) {
            const RecordedColumn& c = columns[i];
            sqlite3_bind_int64(insert.get(), 1, statement);
            sqlite3_bind_int64(insert.get(), 2, static_cast<std::int64_t>(i + 1));
            BindText(insert.get(), 3, c.name);
            sqlite3_bind_int(insert.get(), 4, c.sqlType);
            sqlite3_bind_int64(insert.get(), 5, static_cast<std::int64_t>(c.size));
            sqlite3_bind_int(insert.get(), 6, c.digits);
            sqlite3_bind_int(insert.get(), 7, c.nullable);
            Step(db_.get(), insert.get());
        }
        Execute("COMMIT");
    } catch (...) {
        RollBackQuietly();
        throw;
    }
}

// Every row is stored as wide as the widest one, padded with NULL: rows of 3 and 5 cells both get
// c1 to c5, with c4 and c5 NULL in the first. With width 2 the statement reads INSERT INTO
// recorded_row(statement, row_number, c1, c2) VALUES (?1, ?2, ?3, ?4).
void RecordingFile::AddRows(std::int64_t statement, std::int64_t firstRow, const std::vector<RecordedRow>& rows) {
    if (rows.empty()) return;
    size_t width = 0;
    for (const RecordedRow& row : rows) width = std::max(width, row.size());
    std::lock_guard<std::mutex> lock(mutex_);
    Execute("BEGIN IMMEDIATE");
    try {
        EnsureValueColumns(width);
        std::string sql = "INSERT INTO recorded_row(statement, row_number" + ValueColumnsText(1, width) +
                          ") VALUES (?1, ?2";
        for (size_t i = 0; i < width; ++i) sql += ", ?" + std::to_string(i + 3);
        SqliteStatement insert = PrepareSqlite(db_.get(), sql + ")");
        // Row numbers continue from firstRow, so a caller storing an answer in batches passes the
        // number following the last batch.
        std::int64_t number = firstRow;
        for (const RecordedRow& row : rows) {
            sqlite3_bind_int64(insert.get(), 1, statement);
            sqlite3_bind_int64(insert.get(), 2, number++);
            for (size_t i = 0; i < width; ++i) {
                const int index = static_cast<int>(i + 3);
                const RecordedCell* cell = i < row.size() ? &row[i] : nullptr;
                switch (cell ? cell->kind : RecordedCell::Null) {
                case RecordedCell::Null: sqlite3_bind_null(insert.get(), index); break;
                case RecordedCell::Integer: sqlite3_bind_int64(insert.get(), index, cell->integer); break;
                case RecordedCell::Real: sqlite3_bind_double(insert.get(), index, cell->real); break;
                case RecordedCell::Text:
                    // The length is rounded down to an even byte count so a stray odd byte is not
                    // read as half a code unit; SQLite converts the UTF-16 into the file's UTF-8.
                    if (cell->utf16) {
                        sqlite3_bind_text16(insert.get(), index, cell->bytes.data(),
                                            static_cast<int>(cell->bytes.size() & ~size_t{1}), SQLITE_STATIC);
                        break;
                    }
                    sqlite3_bind_text(insert.get(), index, cell->bytes.data(), static_cast<int>(cell->bytes.size()),
                                      SQLITE_STATIC);
                    break;
                case RecordedCell::Blob:
                    sqlite3_bind_blob(insert.get(), index, cell->bytes.data(), static_cast<int>(cell->bytes.size()),
                                      SQLITE_STATIC);
                    break;
                }
            }
            Step(db_.get(), insert.get());
        }
        Execute("COMMIT");
    } catch (...) {
        RollBackQuietly();
        throw;
    }
}

// The outcome and the diagnostics are written in one transaction, so a reader never sees one
// without the other; diagnostic records are numbered from 1 in vector order, and INSERT OR REPLACE
// overwrites those of an earlier call for the same statement.
void RecordingFile::Finish(std::int64_t statement, std::int64_t durationMicroseconds, std::int64_t rowCount,
                           const std::string& outcome, const std::vector<RecordedDiagnostic>& diagnostics) {
    std::lock_guard<std::mutex> lock(mutex_);
    Execute("BEGIN IMMEDIATE");
    try {
        SqliteStatement update = PrepareSqlite(
            db_.get(), "UPDATE recorded_statement SET duration_us = ?2, row_count = ?3, outcome = ?4 WHERE id = ?1");
        sqlite3_bind_int64(update.get(), 1, statement);
        sqlite3_bind_int64(update.get(), 2, durationMicroseconds);
        sqlite3_bind_int64(update.get(), 3, rowCount);
        BindText(update.get(), 4, outcome);
        Step(db_.get(), update.get());
        SqliteStatement insert =
            PrepareSqlite(db_.get(), "INSERT OR REPLACE INTO recorded_diagnostic(statement, record, sqlstate, "
                                     "native_error, message) VALUES (?1, ?2, ?3, ?4, ?5)");
        for (size_t i = 0; i < diagnostics.size(); ++i) {
            sqlite3_bind_int64(insert.get(), 1, statement);
            sqlite3_bind_int64(insert.get(), 2, static_cast<std::int64_t>(i + 1));
            BindText(insert.get(), 3, diagnostics[i].sqlState);
            sqlite3_bind_int(insert.get(), 4, diagnostics[i].native);
            BindText(insert.get(), 5, diagnostics[i].message);
            Step(db_.get(), insert.get());
        }
        Execute("COMMIT");
    } catch (...) {
        RollBackQuietly();
        throw;
    }
}

}  // namespace verdanta_forward
