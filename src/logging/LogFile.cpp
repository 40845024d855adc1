#include "logging/LogFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "logging/Logger.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Thread.h"

namespace tessel {

namespace {

constexpr char kRotationBanner[] =
    "-------------------------------------\n"
    "Log file size above the limit. Old log file copied to backup file (.bak). New log file started.\n"
    "-------------------------------------\n\n";

// Room for the timestamp: 64 characters and a terminator.
constexpr std::size_t kTimestampBufferSize = 65;

}  // namespace

std::size_t FormatLogTimestamp(std::int64_t seconds, std::int32_t milliseconds, char* buffer, std::size_t size)
{
    std::tm local {};
    if (!platform::ToLocalCalendar(seconds, local)) {
        return 0;
    }
    // Local minus UTC, daylight saving included: the local calendar read back
    // as if it were UTC, less the true seconds.
    const auto offsetSeconds = static_cast<std::int32_t>(platform::UtcCalendarToSeconds(local) - seconds);
    const std::int32_t offsetMinutes = offsetSeconds / 60;
    const char sign = offsetMinutes < 0 ? '-' : '+';
    const std::int32_t absoluteMinutes = std::abs(offsetMinutes);

    char text[96];
    const int length = std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d.%03d%c%02d:%02d",
                                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                     local.tm_min, local.tm_sec, static_cast<int>(milliseconds), sign,
                                     static_cast<int>(absoluteMinutes / 60), static_cast<int>(absoluteMinutes % 60));
    if (length < 0 || size == 0) {
        return 0;
    }
    const std::size_t count = std::min(static_cast<std::size_t>(length), size);
    std::memcpy(buffer, text, count);
    if (count < size) {
        buffer[count] = '\0';
    }
    return count;
}

std::size_t FormatLogTimestamp(char* buffer, std::size_t size)
{
    const platform::WallClockTime now = platform::CurrentWallClockTime();
    return FormatLogTimestamp(now.seconds, now.milliseconds, buffer, size);
}

LogFile::LogFile(std::string path, std::int64_t sizeLimit)
    : path_(std::move(path)), backupPath_(path_ + ".bak"), sizeLimit_(sizeLimit)
{
}

bool LogFile::OpenLogFile(bool& rotated)
{
    rotated = false;
    std::optional<std::int64_t> size = file_.SizeIfStillAt(path_);
    if (!size) {
        // Not open yet, or the file was deleted or moved aside meanwhile.
        file_.Close();
        size = platform::FileSize(path_);
    }
    if (size.value_or(0) > sizeLimit_) {
        file_.Close();
        platform::RemoveFile(backupPath_);
        platform::RenameFile(path_, backupPath_);
        rotated = true;
    }
    if (!file_.IsOpen()) {
        file_.Open(path_);
    }
    return file_.IsOpen();
}

void LogFile::AppendLogEntry(std::int32_t level, const char* message)
{
    bool rotated = false;
    if (!OpenLogFile(rotated)) {
        return;
    }
    char timestamp[kTimestampBufferSize] = {};
    FormatLogTimestamp(timestamp, kTimestampBufferSize - 1);
    char header[kTimestampBufferSize + 64];
    const int headerLength = std::snprintf(header, sizeof header, "[%s] [TID:%u] [%s]\n", timestamp,
                                           static_cast<unsigned>(platform::CurrentThreadId()), LogLevelName(level));

    // Banner and entry go out in one append so no other writer lands between.
    entry_.clear();
    if (rotated) {
        entry_.append(kRotationBanner, sizeof kRotationBanner - 1);
    }
    entry_.append(header, static_cast<std::size_t>(headerLength));
    entry_.append(message);
    entry_.append("\n\n", 2);
    file_.Append(entry_.data(), entry_.size());
}

void AppendLogEntry(std::mutex& lock, LogFile& file, std::int32_t level, const char* message) noexcept
{
    try {
        std::lock_guard<std::mutex> guard(lock);
        file.AppendLogEntry(level, message);
    } catch (...) {
        // A log that cannot be written loses the entry; the caller carries on.
    }
}

}  // namespace tessel
