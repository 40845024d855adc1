#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "logging/LogFile.h"

namespace tessel {

// Log levels: the number decides filtering, the name is printed in the entry.
using LogSeverity = std::int32_t;
namespace LogLevel {
constexpr LogSeverity Critical = 0;
constexpr LogSeverity Error = 1;
constexpr LogSeverity Warning = 2;
constexpr LogSeverity Information = 3;
constexpr LogSeverity Debug = 4;
}  // namespace LogLevel

// Size above which a log file is moved aside to its ".bak" generation,
// unless a connection's LogFileSize setting names another.
constexpr std::int64_t kLogFileSizeLimit = 10485760;

// The smallest LogFileSize taken as a limit: below it a log would hold only
// a few hundred entries and rotate away a failure's context within a read.
constexpr std::int64_t kSmallestLogFileSize = 65536;

// "Critical", "Error", "Warning", "Information" or "Debug"; any value outside
// 0..4 is named "Critical".
const char* LogLevelName(LogSeverity level);

// The log of one connection: "<data folder>/<prefix>TesselLog.log".
// Entries with a level above the threshold are dropped. Log() never throws and
// never reports a failed write: a log that cannot be written loses the entry.
// Every writer of one file in the process (two connections of one name, say)
// writes under the same lock.
class Logger {
public:
    Logger(std::string prefix, std::int64_t sizeLimit, LogSeverity threshold);

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void Log(LogSeverity level, const std::string& message) noexcept;
    void Log(LogSeverity level, const char* message) noexcept;

    const std::string& Prefix() const { return prefix_; }
    const std::string& Path() const { return file_.Path(); }
    LogSeverity Threshold() const { return threshold_; }

    // Whether an entry of `level` would be written: callers that build a
    // costly message (one per fetched row) ask first.
    bool Writes(LogSeverity level) const { return level <= threshold_; }

    // Set once the connection's settings are read, before the logger is
    // shared with any other thread.
    void SetThreshold(LogSeverity threshold) { threshold_ = threshold; }

    // Takes a connection's LogFileSize setting (nothing when its file has
    // none) as the rotation limit from the next entry on. A missing value, or
    // one outside kSmallestLogFileSize..2147483647 (0, negative, and text that
    // is not a number among them), keeps kLogFileSizeLimit and says so in one
    // Warning entry.
    void UseLogFileSize(std::optional<std::int64_t> setting);

    std::int64_t SizeLimit();

private:
    std::string prefix_;
    LogSeverity threshold_;
    LogFile file_;
};

// Writes one entry into "<data folder>/<prefix>TesselLog.log" under the
// process-wide default-log lock and the file's own lock, with no threshold. The export guards use it
// with prefix "Verdanta". Never throws.
void LogToDefaultFile(LogSeverity level, const std::string& message, const std::string& prefix) noexcept;

// The path of a log file for the given prefix in the data folder.
std::string LogFilePath(const std::string& prefix);

}  // namespace tessel
