// The handles the driver manager holds: each wraps the real driver's handle
// of the same kind. Connection and statement objects are where calls meet
// the real driver, so anything that must see every statement (a trace, a
// recording) belongs in their members, not in the entry points.
#pragma once

#include "BackendSettings.h"
#include "RealDriver.h"
#include "RecordingFile.h"
#include "StatementRecorder.h"
#include "driver/OdbcError.h"
#include "driver/TraceFile.h"

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace verdanta_forward {

struct OwnDiagnostic {
    std::string sqlState;
    std::string message;
};

// Failures of the forwarding driver itself (a missing real driver, a
// statement the dialect rewrite rejects) are answered from here; every
// other diagnostic is the real driver's.
class ForwardObject {
public:
    virtual ~ForwardObject() = default;
    void ClearDiagnostics() { own_.clear(); }
    void AddDiagnostic(const std::string& sqlState, const std::string& message) {
        own_.push_back({sqlState, "[Verdanta][Forward]" + message});
    }
    const std::vector<OwnDiagnostic>& OwnDiagnostics() const { return own_; }
    // The real handle whose diagnostics stand for this one's, or null.
    virtual SQLHANDLE RealHandle() const = 0;
    virtual const RealDriver* Real() const = 0;

private:
    std::vector<OwnDiagnostic> own_;
};

class ForwardEnvironment : public ForwardObject {
public:
    SQLHANDLE RealHandle() const override { return nullptr; }
    const RealDriver* Real() const override { return nullptr; }
    SQLINTEGER odbcVersion = SQL_OV_ODBC3;
};

class ForwardStatement;

class ForwardConnection : public ForwardObject {
public:
    explicit ForwardConnection(const ForwardEnvironment& environment) : environment_(environment) {}
    ~ForwardConnection() override;

    // Loads the real driver, replays the attributes set before the connect
    // and connects it with the data source's back-end keys. Returns the
    // real driver's answer.
    SQLRETURN Connect(const std::string& connectionString);
    SQLRETURN Disconnect();
    bool Connected() const { return connected_; }

    // Attributes set before the connect are kept until there is a real
    // connection handle to give them to.
    SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    SQLRETURN GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length);

    verdanta_emulator::SqlTarget Target() const { return settings_.target; }
    const std::string& DataSource() const { return settings_.dsn; }
    SQLHDBC RealConnection() const;  // raises 08003 when not connected
    // Every statement text the connection receives, as received.
    void Trace(const std::string& text) {
        std::lock_guard<std::mutex> lock(traceMutex_);
        trace_.Record(text);
    }

    // A recorder for a new statement when the data source records, or null.
    std::unique_ptr<StatementRecorder> NewRecorder(SQLHSTMT realStatement) const;

    SQLHANDLE RealHandle() const override { return realDbc_; }
    const RealDriver* Real() const override { return real_.get(); }

private:
    const ForwardEnvironment& environment_;
    std::shared_ptr<RecordingFile> recording_;
    std::int64_t recordingSession_ = 0;
    std::shared_ptr<const RealDriver> real_;
    SQLHENV realEnv_ = SQL_NULL_HENV;
    SQLHDBC realDbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    BackendSettings settings_;
    std::map<SQLINTEGER, SQLULEN> pendingAttributes_;
    std::mutex traceMutex_;
    verdanta_emulator::TraceFile trace_;
};

class ForwardStatement : public ForwardObject {
public:
    explicit ForwardStatement(ForwardConnection& connection);
    ~ForwardStatement() override;

    ForwardConnection& Connection() const { return connection_; }
    SQLHSTMT RealStatement() const { return realStmt_; }

    // Statement text in the dialect: rewritten for the back end, then
    // handed to the real driver.
    SQLRETURN ExecDirect(const std::string& text);
    SQLRETURN Prepare(const std::string& text);
    std::string NativeSql(const std::string& text) const;

    StatementRecorder* Recorder() const { return recorder_.get(); }

    SQLHANDLE RealHandle() const override { return realStmt_; }
    const RealDriver* Real() const override { return connection_.Real(); }

private:
    ForwardConnection& connection_;
    SQLHSTMT realStmt_ = SQL_NULL_HSTMT;
    std::unique_ptr<StatementRecorder> recorder_;  // goes before the real statement
};

// Every live handle of the driver; a handle not in it is answered with
// SQL_INVALID_HANDLE. Statements go with their connection.
class HandleRegistry {
public:
    static HandleRegistry& Instance();

    HandleRegistry() = default;
    ~HandleRegistry();
    HandleRegistry(const HandleRegistry&) = delete;
    HandleRegistry& operator=(const HandleRegistry&) = delete;

    template <class T>
    T* Find(SQLHANDLE handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }
    SQLHANDLE Adopt(std::unique_ptr<ForwardObject> object);
    void Release(SQLHANDLE handle);

private:
    std::mutex mutex_;
    std::unordered_map<SQLHANDLE, std::unique_ptr<ForwardObject>> objects_;
};

}  // namespace verdanta_forward
