// Records one statement handle's answers into a recording while the calls
// pass to the real driver untouched: it reads what the caller's buffers
// received after each call, and asks the real driver only for what cannot
// change the caller's view (column descriptions once the caller has moved
// on from the execution's diagnostics, diagnostics of a failure).
// A recording that cannot be written stops; the caller never notices,
// unless the recording is required: then the call whose answer could not be
// stored, and every later execution, fails with the first cause.
#pragma once

#include "RealDriver.h"
#include "RecordingFile.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace verdanta_forward {

class StatementRecorder {
public:
    StatementRecorder(std::shared_ptr<RecordingFile> file, std::int64_t session, const RealDriver& real,
                      SQLHSTMT statement, bool required);
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    void Prepared(const std::string& text);
    // Around an execution of `text` (ExecDirect) or of the prepared text.
    void Executing(const std::string& text);
    void Executing() { Executing(preparedText_); }
    void Executed(SQLRETURN rc);
    // Before any other call on the statement reaches the real driver.
    void BeforeCall();

    void AttributeSet(SQLRETURN rc, SQLINTEGER attribute, SQLPOINTER value);
    void ColumnBound(SQLRETURN rc, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN capacity,
                     SQLLEN* indicator);
    void Fetched(SQLRETURN rc);
    void DataGot(SQLRETURN rc, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN capacity,
                 const SQLLEN* indicator);
    void CursorClosed() { Finish("rows"); }
    // Raises OdbcError HY000 when a required recording failed since the
    // last call.
    void RaiseFailure();
    void Unbound() { bindings_.clear(); }

private:
    struct Binding {
        SQLSMALLINT cType = 0;
        char* target = nullptr;
        SQLLEN capacity = 0;
        SQLLEN* indicator = nullptr;
    };

    template <class Step>
    void Guarded(Step&& step);
    void Describe();
    void FlushRows();
    void Finish(const std::string& outcome);
    std::vector<RecordedDiagnostic> ReadDiagnostics() const;

    std::shared_ptr<RecordingFile> file_;
    std::int64_t session_;
    const RealDriver& real_;
    SQLHSTMT statement_;
    bool broken_ = false;
    bool required_;
    bool failurePending_ = false;
    std::string failure_;  // the first cause that stopped the recording

    std::string preparedText_;
    std::int64_t answer_ = 0;  // the recorded statement being answered, 0 for none
    bool described_ = true;
    std::chrono::steady_clock::time_point started_;
    std::vector<RecordedColumn> columns_;
    std::vector<RecordedRow> rows_;  // not yet written
    std::int64_t rowsWritten_ = 0;
    std::int64_t rowCount_ = -1;
    SQLUSMALLINT dataColumn_ = 0;  // the column SQLGetData delivered last, for continued pieces

    std::map<SQLUSMALLINT, Binding> bindings_;
    SQLULEN rowArraySize_ = 1;
    SQLULEN bindType_ = SQL_BIND_BY_COLUMN;
    SQLULEN* rowsFetched_ = nullptr;
    SQLUSMALLINT* rowStatus_ = nullptr;
    SQLULEN* bindOffset_ = nullptr;
};

}  // namespace verdanta_forward
