/*
 * Builds the message of a DatabaseError from its diagnostic records, their texts joined with line
 * breaks, and keeps a copy of it as ErrorText; SqlState reads the first record.
 */
#include "database/DatabaseError.h"

namespace tessel {

namespace {

std::string JoinTexts(const std::string& operation, const std::vector<DiagnosticRecord>& records)
{
    if (records.empty()) {
        // With no records, the message still names the operation that failed.
        return operation + " failed without a diagnostic record.";
    }
    std::string text;
    for (const DiagnosticRecord& record : records) {
        if (!text.empty()) {
            text += '\n';
        }
        text += record.text;
    }
    return text;
}

}  // namespace

DatabaseError::DatabaseError(std::string operation, std::vector<DiagnosticRecord> records)
    : std::runtime_error(JoinTexts(operation, records)), records_(std::move(records)), errorText_(what())
{
}

std::string DatabaseError::SqlState() const
{
    return records_.empty() ? std::string() : records_.front().sqlState;
}

}  // namespace tessel
