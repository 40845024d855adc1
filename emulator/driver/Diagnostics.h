// The diagnostic records of one handle. They stay readable, in order and as
// often as asked, until the next call on the handle clears them.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace verdanta_emulator {

struct DiagRecord {
    std::string sqlState;
    SQLINTEGER nativeError = 0;
    std::string message;
    SQLLEN rowNumber = SQL_NO_ROW_NUMBER;  // the row of a block fetch it is about, from 1
};

class Diagnostics {
public:
    void Clear() noexcept {
        records_.clear();
        returnCode_ = SQL_SUCCESS;
    }
    // Every message carries the driver's prefix, as ODBC drivers do.
    void Add(const std::string& sqlState, const std::string& message, SQLINTEGER nativeError = 0) {
        records_.push_back({sqlState, nativeError, "[Verdanta][Emulator]" + message});
    }
    void AddForRow(const std::string& sqlState, const std::string& message, SQLULEN row) {
        Add(sqlState, message);
        records_.back().rowNumber = static_cast<SQLLEN>(row);
    }
    const std::vector<DiagRecord>& Records() const noexcept { return records_; }
    void SetReturnCode(SQLRETURN rc) noexcept { returnCode_ = rc; }
    SQLRETURN ReturnCode() const noexcept { return returnCode_; }

private:
    std::vector<DiagRecord> records_;
    SQLRETURN returnCode_ = SQL_SUCCESS;
};

}  // namespace verdanta_emulator
