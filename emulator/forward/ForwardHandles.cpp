/*
 * Implements the objects behind the driver's handles. ForwardConnection holds the loaded real
 * driver and its real environment and connection handles, and ForwardStatement owns one real
 * statement allocated on an open connection. HandleRegistry owns every object, keyed by the handle
 * value given to the caller. Connect allocates the real handles once and keeps them across
 * disconnects, and the destructor frees them. Release and the registry destructor free statements
 * before their connection, so real statement handles go before the real connection handle.
 */
#include "ForwardHandles.h"

#include <iterator>
#include <vector>

namespace verdanta_forward {

using verdanta_emulator::OdbcError;

namespace {

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace

ForwardConnection::~ForwardConnection() {
    // A connection that never loaded a driver has no real handles. Otherwise it disconnects first,
    // then frees the connection handle, then the environment it was allocated on.
    if (!real_) return;
    if (connected_) real_->SQLDisconnect(realDbc_);
    if (realDbc_) real_->SQLFreeHandle(SQL_HANDLE_DBC, realDbc_);
    if (realEnv_) real_->SQLFreeHandle(SQL_HANDLE_ENV, realEnv_);
}

SQLRETURN ForwardConnection::Connect(const std::string& connectionString) {
    if (connected_) throw OdbcError("08002", "Connection name in use");
    BackendSettings settings = BackendSettings::FromConnectionString(connectionString);
    std::shared_ptr<const RealDriver> loaded = RealDriver::Load(settings.driverPath);
    // realEnv_ and realDbc_ belong to the driver that made them. A reconnect is therefore refused
    // unless Load hands back the same driver object as before.
    if (real_ && real_ != loaded) throw OdbcError("HY000", "General error: the connection was made with another driver");
    real_ = std::move(loaded);
    const RealDriver& real = *real_;
    // The real environment is made once and reused by later connects; the result of setting its
    // version is not checked.
    if (!realEnv_) {
        if (!Succeeded(real.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &realEnv_))) {
            realEnv_ = SQL_NULL_HENV;
            throw OdbcError("HY001", "Memory allocation error: the real driver gave no environment");
        }
        real.SQLSetEnvAttr(realEnv_, SQL_ATTR_ODBC_VERSION,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(environment_.odbcVersion)), 0);
    }
    if (!realDbc_) {
        if (!Succeeded(real.SQLAllocHandle(SQL_HANDLE_DBC, realEnv_, &realDbc_))) {
            realDbc_ = SQL_NULL_HDBC;
            throw OdbcError("HY001", "Memory allocation error: the real driver gave no connection");
        }
        // Attributes kept before the first connect are replayed once, right after the real
        // connection handle exists and before it connects.
        for (const auto& [attribute, value] : pendingAttributes_) {
            real.SQLSetConnectAttr(realDbc_, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
        }
    }
    // settings_ is kept for NewRecorder and Target; its copy of the password-bearing string is
    // wiped just below.
    settings_ = settings;
    verdanta_emulator::TraceFile trace;
    // The trace file is opened now but is installed only once the connect has fully succeeded.
    if (!settings.traceFile.empty()) trace = verdanta_emulator::TraceFile(settings.traceFile);
    std::vector<SQLCHAR> text(settings.realConnectionString.begin(), settings.realConnectionString.end());
    text.push_back('\0');
    const SQLRETURN rc = real.SQLDriverConnect(realDbc_, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr,
                                               SQL_DRIVER_NOPROMPT);
    // The text held the caller's password; it is not kept beyond the call.
    std::fill(text.begin(), text.end(), '\0');
    std::fill(settings_.realConnectionString.begin(), settings_.realConnectionString.end(), '\0');
    settings_.realConnectionString.clear();
    // A failed real connect leaves connected_ false and keeps realDbc_, so its diagnostics can be
    // read and a later Connect reuses it.
    if (!Succeeded(rc)) return rc;
    // A data source that records does not connect without its recording;
    // the file is made only once there is something to record.
    if (!settings.recordTo.empty()) {
        try {
            std::shared_ptr<RecordingFile> recording = RecordingFile::Open(settings.recordTo);
            recordingSession_ = recording->AddSession(settings.dsn, settings.recordedConnection);
            recording_ = std::move(recording);
        } catch (...) {
            // If the recording cannot be opened, the real connection is undone and the exception
            // becomes this call's error, leaving connected_ false.
            real.SQLDisconnect(realDbc_);
            throw;
        }
    }
    // connected_ is set last, so any throw above leaves the connection unopened.
    connected_ = true;
    trace_ = std::move(trace);
    return rc;
}

SQLRETURN ForwardConnection::Disconnect() {
    if (!connected_) throw OdbcError("08003", "Connection not open");
    const SQLRETURN rc = real_->SQLDisconnect(realDbc_);
    // A failed real disconnect keeps the connection open, with its recording and trace still in
    // place.
    if (Succeeded(rc)) {
        connected_ = false;
        recording_.reset();
        trace_ = verdanta_emulator::TraceFile();
    }
    return rc;
}

SQLRETURN ForwardConnection::SetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    // Once realDbc_ exists, from the first Connect onward and also after a disconnect, attributes
    // go straight to the real driver.
    if (realDbc_) return real_->SQLSetConnectAttr(realDbc_, attribute, value, length);
    // Before the connect only the integer attributes a driver manager or a
    // client sets early can be kept.
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
    case SQL_ATTR_LOGIN_TIMEOUT:
    case SQL_ATTR_CONNECTION_TIMEOUT:
    case SQL_ATTR_ACCESS_MODE:
    case SQL_ATTR_TXN_ISOLATION:
    case SQL_ATTR_ODBC_CURSORS:
    case SQL_ATTR_PACKET_SIZE:
        // Values are kept as integers taken from the pointer; setting an attribute again
        // overwrites the earlier value.
        pendingAttributes_[attribute] = reinterpret_cast<SQLULEN>(value);
        return SQL_SUCCESS;
    default: throw OdbcError("HY011", "Attribute cannot be set now: the connection is not open");
    }
}

SQLRETURN ForwardConnection::GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                          SQLINTEGER* length) {
    if (realDbc_) return real_->SQLGetConnectAttr(realDbc_, attribute, value, capacity, length);
    // Before any real connection exists, the connection reports itself dead.
    if (attribute == SQL_ATTR_CONNECTION_DEAD) {
        if (value) *static_cast<SQLUINTEGER*>(value) = SQL_CD_TRUE;
        return SQL_SUCCESS;
    }
    const auto it = pendingAttributes_.find(attribute);
    if (it == pendingAttributes_.end()) throw OdbcError("HY010", "Function sequence error: the connection is not open");
    // Only attributes that were set beforehand can be read back, as unsigned integers.
    if (value) *static_cast<SQLUINTEGER*>(value) = static_cast<SQLUINTEGER>(it->second);
    if (length) *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
}

std::unique_ptr<StatementRecorder> ForwardConnection::NewRecorder(SQLHSTMT realStatement) const {
    // The recorder is null when the data source does not record, and every caller tests for that.
    if (!recording_) return nullptr;
    return std::make_unique<StatementRecorder>(recording_, recordingSession_, *real_, realStatement,
                                               settings_.recordRequired);
}

SQLHDBC ForwardConnection::RealConnection() const {
    // After a disconnect realDbc_ still exists, but callers get 08003 rather than the closed
    // handle.
    if (!connected_) throw OdbcError("08003", "Connection not open");
    return realDbc_;
}

ForwardStatement::ForwardStatement(ForwardConnection& connection) : connection_(connection) {
    // RealConnection throws before anything is allocated, so a statement on an unopened connection
    // is never made.
    const SQLHDBC dbc = connection.RealConnection();
    SQLHANDLE statement = SQL_NULL_HSTMT;
    const SQLRETURN rc = connection.Real()->SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
    if (!Succeeded(rc)) throw OdbcError("HY001", "Memory allocation error: the real driver gave no statement");
    realStmt_ = statement;
    recorder_ = connection.NewRecorder(realStmt_);
}

ForwardStatement::~ForwardStatement() {
    // The recorder was given realStmt_, so it is dropped before that handle is freed.
    recorder_.reset();
    if (realStmt_) connection_.Real()->SQLFreeHandle(SQL_HANDLE_STMT, realStmt_);
}

std::string ForwardStatement::NativeSql(const std::string& text) const {
    return verdanta_emulator::RewriteDialect(text, connection_.Target()).sql;
}

SQLRETURN ForwardStatement::ExecDirect(const std::string& text) {
    // The trace gets the text as received, before the rewrite, and the recorder gets the same
    // original text.
    connection_.Trace(text);
    std::string native = NativeSql(text);
    if (recorder_) {
        recorder_->Executing(text);
        recorder_->RaiseFailure();
    }
    const SQLRETURN rc = Real()->SQLExecDirect(realStmt_, reinterpret_cast<SQLCHAR*>(native.data()),
                                               static_cast<SQLINTEGER>(native.size()));
    if (recorder_) {
        recorder_->Executed(rc);
        recorder_->RaiseFailure();
    }
    return rc;
}

SQLRETURN ForwardStatement::Prepare(const std::string& text) {
    connection_.Trace(text);
    std::string native = NativeSql(text);
    // Unlike ExecDirect, a prepare is noted without RaiseFailure, and the real prepare always
    // follows.
    if (recorder_) recorder_->Prepared(text);
    return Real()->SQLPrepare(realStmt_, reinterpret_cast<SQLCHAR*>(native.data()),
                              static_cast<SQLINTEGER>(native.size()));
}

HandleRegistry& HandleRegistry::Instance() {
    // A function-local static is made on first use and destroyed at process exit, which runs the
    // destructor below.
    static HandleRegistry registry;
    return registry;
}

HandleRegistry::~HandleRegistry() {
    // Handles a host left open at its exit go in the order they depend on
    // each other: statements, then connections (each with its real
    // handles), then environments.
    const auto rank = [](const ForwardObject* object) {
        // Statements rank 0, connections 1 and everything else 2. Pass 0 erases all statements
        // before any connection's destructor frees the real connection handle.
        if (dynamic_cast<const ForwardStatement*>(object)) return 0;
        return dynamic_cast<const ForwardConnection*>(object) ? 1 : 2;
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (auto it = objects_.begin(); it != objects_.end();) {
            // erase returns the next iterator, so the walk continues safely while removing
            // entries.
            it = rank(it->second.get()) == pass ? objects_.erase(it) : std::next(it);
        }
    }
}

SQLHANDLE HandleRegistry::Adopt(std::unique_ptr<ForwardObject> object) {
    // The handle is the object's own address, which is unique for as long as the object lives.
    SQLHANDLE handle = object.get();
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.emplace(handle, std::move(object));
    return handle;
}

void HandleRegistry::Release(SQLHANDLE handle) {
    std::unique_ptr<ForwardObject> released;
    std::vector<std::unique_ptr<ForwardObject>> statements;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = objects_.find(handle);
        // An unknown handle is ignored; the entry points check handles before calling.
        if (it == objects_.end()) return;
        released = std::move(it->second);
        objects_.erase(it);
        // A connection takes the statements still open on it along, before
        // its real connection handle goes.
        if (auto* connection = dynamic_cast<ForwardConnection*>(released.get())) {
            for (auto s = objects_.begin(); s != objects_.end();) {
                auto* statement = dynamic_cast<ForwardStatement*>(s->second.get());
                if (statement && &statement->Connection() == connection) {
                    statements.push_back(std::move(s->second));
                    s = objects_.erase(s);
                } else {
                    ++s;
                }
            }
        }
    }
    // Destruction happens after the lock is dropped, statements before their connection. The real
    // driver calls in the destructors therefore do not hold up Adopt or Release on other threads.
    statements.clear();
    released.reset();
}

}  // namespace verdanta_forward
