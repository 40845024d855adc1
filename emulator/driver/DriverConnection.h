// One ODBC connection: an open SQLite database file with its fault switches,
// trace file and the statements allocated on it.
#pragma once

#include "../sqlite/SqliteDatabase.h"
#include "ConnectionSettings.h"
#include "FaultSwitches.h"
#include "HandleObject.h"
#include "ServerFunctions.h"
#include "TraceFile.h"

#include <sql.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace verdanta_emulator {

class DriverStatement;

class DriverConnection : public HandleObject {
public:
    DriverConnection();
    HandleKind Kind() const noexcept override { return HandleKind::Connection; }
    ~DriverConnection() override;

    // Connection handles alive in this process (connected or not), so that
    // tests can tell a freed handle from a leaked one.
    static long LiveCount() noexcept;

    // Raises 08002 when already connected, 08001 when the file cannot be
    // opened, the fault's state on refuse_connect, 28000 on bad credentials.
    void Connect(const ConnectionSettings& settings);
    // Raises the fail_disconnect switch's state (25000) while a statement
    // has run since the last end of transaction, as a driver does that
    // holds a transaction open; a lost connection has none to hold.
    void CheckDisconnect();
    void Disconnect();
    void NoteWork() noexcept { pendingWork_ = true; }
    void EndTransaction() noexcept { pendingWork_ = false; }

    bool Connected() const noexcept { return db_ != nullptr; }
    bool Dropped() const noexcept { return dropped_; }
    // Raises 08003 when not connected, 08S01 after a dropped connection.
    void CheckAlive() const;
    void MarkDropped() noexcept { dropped_ = true; }

    sqlite3* Db() const noexcept { return db_.get(); }
    FaultSwitches& Faults() { return *faults_; }
    void Trace(const std::string& statement) { trace_.Record(statement); }
    const ConnectionSettings& Settings() const noexcept { return settings_; }
    bool Replaying() const noexcept { return !settings_.replayFrom.empty(); }

    void Attach(DriverStatement* statement) { statements_.push_back(statement); }
    void Detach(DriverStatement* statement);

    // Connection attributes the driver only stores (autocommit, login time-out, ...).
    std::map<SQLINTEGER, SQLULEN> attributes;

private:
    void CheckUser() const;
    void ReleaseStatements();

    SqliteHandle db_;
    std::unique_ptr<ServerFunctions> functions_;  // before db_ closes: it holds statements
    std::unique_ptr<FaultSwitches> faults_;
    TraceFile trace_;
    ConnectionSettings settings_;
    bool dropped_ = false;
    bool pendingWork_ = false;
    std::vector<DriverStatement*> statements_;  // owned by the HandleTable
};

}  // namespace verdanta_emulator
