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
    // The calendar conversion dominates the cost of an entry, and entries
    // come many to a second: each thread keeps the text of the last second
    // and only rewrites the milliseconds.
    struct LastSecond {
        std::int64_t seconds = -1;
        char text[kTimestampBufferSize] = {};
        std::size_t length = 0;
        std::size_t millisecondsAt = 0;
    };
    thread_local LastSecond last;

    const platform::WallClockTime now = platform::CurrentWallClockTime();
    if (now.seconds != last.seconds || last.length == 0) {
        last.length = FormatLogTimestamp(now.seconds, 0, last.text, kTimestampBufferSize - 1);
        const char* point = static_cast<const char*>(std::memchr(last.text, '.', last.length));
        if (point == nullptr) {
            last.length = 0;
            return FormatLogTimestamp(now.seconds, now.milliseconds, buffer, size);
        }
        last.millisecondsAt = static_cast<std::size_t>(point - last.text) + 1;
        last.seconds = now.seconds;
    }
    const int milliseconds = now.milliseconds;
    last.text[last.millisecondsAt] = static_cast<char>('0' + milliseconds / 100);
    last.text[last.millisecondsAt + 1] = static_cast<char>('0' + milliseconds / 10 % 10);
    last.text[last.millisecondsAt + 2] = static_cast<char>('0' + milliseconds % 10);
    const std::size_t count = std::min(last.length, size);
    std::memcpy(buffer, last.text, count);
    if (count < size) {
        buffer[count] = '\0';
    }
    return count;
}

LogFile::LogFile(std::string path, std::int64_t sizeLimit)
    : path_(std::move(path)), backupPath_(path_ + ".bak"), sizeLimit_(sizeLimit)
{
}

std::optional<std::int64_t> LogFile::SizeOfCurrentFile()
{
    const std::optional<platform::AppendFile::State> state = file_.CurrentState();
    if (!state || state->deleted) {
        return std::nullopt;
    }
    // Asking whether the path still names this file costs a path lookup, so
    // it is asked when the file looks due for rotation (another writer may
    // have rotated it already) and otherwise once a second, to notice a file
    // moved aside by someone else.
    const std::int64_t second = platform::CurrentWallClockTime().seconds;
    if (state->size <= sizeLimit_ && second == pathCheckedAt_) {
        return state->size;
    }
    pathCheckedAt_ = second;
    return file_.IsAt(path_) ? std::optional<std::int64_t>(state->size) : std::nullopt;
}

bool LogFile::OpenLogFile(bool& rotated)
{
    rotated = false;
    std::optional<std::int64_t> size;
    if (file_.IsOpen()) {
        size = SizeOfCurrentFile();
    }
    if (!size) {
        // Not open yet, or the file was deleted or replaced meanwhile.
        file_.Close();
        size = platform::FileSize(path_);
    }
    if (size.value_or(0) > sizeLimit_) {
        file_.Close();
        platform::RemoveFile(backupPath_);
        platform::RenameFile(path_, backupPath_);
        rotated = true;
    }
    if (!file_.IsOpen() && file_.Open(path_)) {
        pathCheckedAt_ = platform::CurrentWallClockTime().seconds;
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
    thread_local const std::string threadId = std::to_string(platform::CurrentThreadId());

    // "[%s] [TID:%u] [%s]\n%s\n\n", assembled by hand: it is the hot path of
    // every fetched row. Banner and entry go out in one append so that no
    // other writer's entry lands between them.
    entry_.clear();
    if (rotated) {
        entry_.append(kRotationBanner, sizeof kRotationBanner - 1);
    }
    entry_ += '[';
    entry_.append(timestamp);
    entry_.append("] [TID:", 7);
    entry_.append(threadId);
    entry_.append("] [", 3);
    entry_.append(LogLevelName(level));
    entry_.append("]\n", 2);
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
