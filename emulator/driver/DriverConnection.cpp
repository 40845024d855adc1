/*
 * Connect opens either a replay recording or the SQLite database file, puts the server functions
 * and fault switches on that handle, and honours the refuse_connect switch. The handle is kept
 * only once the account check passes. Disconnect and the destructor release the connection's
 * statements before the database they were prepared on. A process-wide counter follows how many
 * connection objects exist, connected or not. CheckDisconnect consults the fail_disconnect switch
 * only while NoteWork has been called since the last EndTransaction and the link has not been
 * dropped.
 */
#include "DriverConnection.h"

#include "DriverStatement.h"
#include "HandleTable.h"
#include "OdbcError.h"
#include "ReplaySource.h"
#include "ServerFunctions.h"

#include <algorithm>
#include <atomic>

namespace verdanta_emulator {

namespace {
// Counts objects constructed and not yet destroyed; atomic so that concurrent increments and
// decrements are not lost.
std::atomic<long> liveConnections{0};
}

DriverConnection::DriverConnection() { ++liveConnections; }

DriverConnection::~DriverConnection() {
    // Runs in the body, so before the member destructors close db_.
    ReleaseStatements();
    --liveConnections;
}

long DriverConnection::LiveCount() noexcept { return liveConnections.load(); }

void DriverConnection::Connect(const ConnectionSettings& settings) {
    // A non-null db_ is what marks the handle as connected.
    if (db_) throw OdbcError("08002", "Connection name in use");
    if (settings.database.empty() && settings.replayFrom.empty()) {
        throw OdbcError("08001", "No Database attribute for data source '" + settings.dsn + "'");
    }
    // A replay reads the recording only, never the database, and obeys
    // none of its switches.
    const bool replaying = !settings.replayFrom.empty();
    // Held in locals until the fault check passes, so a refused connect leaves the members
    // untouched.
    SqliteHandle db;
    try {
        db = replaying ? OpenRecordingForReplay(settings.replayFrom) : OpenSqlite(settings.database, false);
    } catch (const SqliteError& error) {
        throw OdbcError("08001", std::string("Client unable to establish connection: ") + error.what());
    }
    // Waits out short locks of other connections (tests setting faults).
    sqlite3_busy_timeout(db.get(), 5000);
    auto functions = std::make_unique<ServerFunctions>(db.get());
    auto faults = std::make_unique<FaultSwitches>(db.get(), !replaying);
    faults->Refresh();
    // An empty state or message in the switch falls back to 08001 and a generic refusal text.
    if (auto refusal = faults->Peek("refuse_connect")) {
        throw OdbcError(refusal->sqlState.empty() ? "08001" : refusal->sqlState,
                        refusal->message.empty() ? "Server refused the connection" : refusal->message);
    }
    TraceFile trace;
    if (!settings.traceFile.empty()) trace = TraceFile(settings.traceFile);
    // Moved into the members before CheckUser, which reads db_ and settings_.
    db_ = std::move(db);
    functions_ = std::move(functions);
    faults_ = std::move(faults);
    settings_ = settings;
    try {
        if (!replaying) CheckUser();
    } catch (...) {
        // Undone in this order because functions_ holds statements on db_; with db_ null,
        // Connected() is false again.
        faults_.reset();
        functions_.reset();
        db_.reset();
        throw;
    }
    // The trace is kept only after login succeeds; dropped_ is cleared so a reconnected handle is
    // usable again.
    trace_ = std::move(trace);
    dropped_ = false;
}

void DriverConnection::CheckUser() const {
    sqlite3_stmt* raw = nullptr;
    // A failing prepare is taken to mean the table is absent.
    if (sqlite3_prepare_v2(db_.get(), "SELECT COUNT(*) FROM EMULATOR_USERS", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return;  // no accounts table: anyone may connect
    }
    SqliteStatement count(raw);
    // An empty accounts table, or a count that cannot be read, also lets anyone in.
    if (sqlite3_step(count.get()) != SQLITE_ROW || sqlite3_column_int64(count.get(), 0) == 0) return;
    SqliteStatement match =
        PrepareSqlite(db_.get(), "SELECT 1 FROM EMULATOR_USERS WHERE UID=?1 AND COALESCE(PWD, '')=?2");
    sqlite3_bind_text(match.get(), 1, settings_.uid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(match.get(), 2, settings_.pwd.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(match.get()) == SQLITE_ROW) return;
    throw OdbcError("28000", "Invalid authorization: login failed for user '" + settings_.uid + "'");
}

void DriverConnection::CheckDisconnect() {
    if (dropped_ || !pendingWork_) return;
    faults_->Refresh();
    if (auto refusal = faults_->Peek("fail_disconnect")) {
        throw OdbcError(refusal->sqlState.empty() ? "25000" : refusal->sqlState,
                        refusal->message.empty() ? "Invalid transaction state: a transaction is in progress"
                                                 : refusal->message);
    }
}

void DriverConnection::Disconnect() {
    ReleaseStatements();
    trace_ = TraceFile();
    faults_.reset();
    functions_.reset();
    db_.reset();
    dropped_ = false;
    pendingWork_ = false;
}

void DriverConnection::CheckAlive() const {
    if (!db_) throw OdbcError("08003", "Connection not open");
    if (dropped_) throw OdbcError("08S01", "Communication link failure");
}

void DriverConnection::Detach(DriverStatement* statement) {
    // Erase-remove drops every copy of the pointer; an unknown pointer changes nothing.
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement), statements_.end());
}

void DriverConnection::ReleaseStatements() {
    // Statements must go before the database they were prepared on.
    std::vector<DriverStatement*> doomed;
    // Emptied first, so any Detach made while a statement is released finds an empty list instead
    // of the vector being walked.
    doomed.swap(statements_);
    for (DriverStatement* statement : doomed) HandleTable::Instance().Release(statement);
}

}  // namespace verdanta_emulator
