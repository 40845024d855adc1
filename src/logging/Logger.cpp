#include "logging/Logger.h"

#include <boost/format.hpp>

#include <optional>

#include "logging/DataFolder.h"
#include "platform/FileSystem.h"

namespace tessel {

const char* LogLevelName(LogSeverity level)
{
    switch (level) {
    case LogLevel::Error: return "Error";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Information: return "Information";
    case LogLevel::Debug: return "Debug";
    default: return "Critical";
    }
}

std::string LogFilePath(const std::string& prefix)
{
    return DataFolder() + platform::kPathSeparator + prefix + "TesselLog.log";
}

Logger::Logger(std::string prefix, std::int64_t sizeLimit, LogSeverity threshold)
    : prefix_(std::move(prefix)),
      threshold_(threshold),
      file_(LogFilePath(prefix_), sizeLimit)
{
}

void Logger::Log(LogSeverity level, const char* message) noexcept
{
    if (level > threshold_) {
        return;
    }
    AppendLogEntry(file_, level, message != nullptr ? message : "");
}

void Logger::Log(LogSeverity level, const std::string& message) noexcept
{
    Log(level, message.c_str());
}

void Logger::UseLogFileSize(std::optional<std::int64_t> setting)
{
    constexpr std::int64_t kLargestLogFileSize = 2147483647;
    const bool usable = setting && *setting >= kSmallestLogFileSize && *setting <= kLargestLogFileSize;
    {
        std::lock_guard<std::mutex> guard(file_.Lock());
        file_.SetSizeLimit(usable ? *setting : kLogFileSizeLimit);
    }
    if (!usable) {
        Log(LogLevel::Warning,
            (boost::format("Logger: LogFileSize %1% is not usable; the log rotates at %2% bytes (the smallest usable "
                           "size is %3%).") %
             (setting ? std::to_string(*setting) : std::string("(missing)")) % kLogFileSizeLimit % kSmallestLogFileSize)
                .str());
    }
}

std::int64_t Logger::SizeLimit()
{
    std::lock_guard<std::mutex> guard(file_.Lock());
    return file_.SizeLimit();
}

void LogToDefaultFile(LogSeverity level, const std::string& message, const std::string& prefix) noexcept
{
    // Made on first use and kept until the library unloads. The path is built
    // anew each time, so a changed data folder is followed. `lock` guards the
    // writer; the file's own lock serialises it with the other writers of
    // the same file.
    static std::mutex lock;
    static std::optional<LogFile> file;
    try {
        const std::string path = LogFilePath(prefix);
        std::lock_guard<std::mutex> guard(lock);
        if (!file || file->Path() != path) {
            file.emplace(path, kLogFileSizeLimit);
        }
        std::lock_guard<std::mutex> fileGuard(file->Lock());
        file->AppendLogEntry(level, message.c_str());
    } catch (...) {
        // The entry is lost; the caller is not told.
    }
}

}  // namespace tessel
