#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tessel {

// One diagnostic record of an ODBC call.
struct DiagnosticRecord {
    std::string sqlState;
    long nativeError = 0;
    std::string text;
    // The row of a fetched block that the record is about, counted from 1;
    // 0 when it names none.
    long long row = 0;
};

// The failure of an ODBC call, with every diagnostic record the driver gave.
// ErrorText() is what the adapter's messages quote: the records' texts, one
// per line.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(std::string operation, std::vector<DiagnosticRecord> records);

    const std::vector<DiagnosticRecord>& Records() const { return records_; }
    // The SQLSTATE of the first record, or empty.
    std::string SqlState() const;
    const std::string& ErrorText() const { return errorText_; }

private:
    std::vector<DiagnosticRecord> records_;
    std::string errorText_;
};

}  // namespace tessel
