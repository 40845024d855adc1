#include "logging/LogFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <type_traits>

#include "logging/LogText.h"
#include "logging/Logger.h"
#include "platform/Clock.h"
#include "platform/FallbackLogFolder.h"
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

namespace {

// The timestamp text of the current second, kept per thread: entries come
// many to a second, and the calendar conversion would dominate their cost.
// Only the milliseconds are written anew.
struct SecondText {
    std::int64_t seconds = -1;
    char text[kTimestampBufferSize] = {};
    std::size_t length = 0;
    std::size_t millisecondsAt = 0;
};

// The text for `now`; empty when the time cannot be converted.
std::string_view TimestampText(const platform::WallClockTime& now)
{
    thread_local SecondText last;
    if (now.seconds != last.seconds) {
        last.length = FormatLogTimestamp(now.seconds, 0, last.text, kTimestampBufferSize - 1);
        const char* point = static_cast<const char*>(std::memchr(last.text, '.', last.length));
        if (point == nullptr || last.length < static_cast<std::size_t>(point - last.text) + 4) {
            // Not the usual shape: formatted whole each time, never kept.
            last.seconds = -1;
            last.length = FormatLogTimestamp(now.seconds, now.milliseconds, last.text, kTimestampBufferSize - 1);
            return std::string_view(last.text, last.length);
        }
        last.millisecondsAt = static_cast<std::size_t>(point - last.text) + 1;
        last.seconds = now.seconds;
    }
    const int milliseconds = now.milliseconds;
    last.text[last.millisecondsAt] = static_cast<char>('0' + milliseconds / 100);
    last.text[last.millisecondsAt + 1] = static_cast<char>('0' + milliseconds / 10 % 10);
    last.text[last.millisecondsAt + 2] = static_cast<char>('0' + milliseconds % 10);
    return std::string_view(last.text, last.length);
}

// The calling thread's id as decimal text, made once per thread. Kept in
// plain storage: a thread-local object with a destructor is unsafe where
// thread-local storage is emulated (MinGW), which may free the storage
// before such destructors run, so that they free whatever lies there then.
struct ThreadIdText {
    char text[24];
    std::size_t length = 0;
};
static_assert(std::is_trivially_destructible_v<ThreadIdText> && std::is_trivially_destructible_v<SecondText>);

std::string_view CurrentThreadIdText()
{
    thread_local ThreadIdText id;
    if (id.length == 0) {
        const std::to_chars_result end = std::to_chars(id.text, id.text + sizeof id.text, platform::CurrentThreadId());
        id.length = static_cast<std::size_t>(end.ptr - id.text);
    }
    return std::string_view(id.text, id.length);
}

// One entry, "[%s] [TID:%u] [%s]\n%s\n\n" with the message escaped, laid
// into `out`: it is the hot path of every fetched row.
void AppendEntryText(std::string& out, const platform::WallClockTime& now, std::int32_t level, const char* message)
{
    const std::string_view threadId = CurrentThreadIdText();
    const std::string_view timestamp = TimestampText(now);
    const std::string_view levelName = LogLevelName(level);
    const std::string_view text(message);
    out.reserve(out.size() + 1 + timestamp.size() + 7 + threadId.size() + 3 + levelName.size() + 2 + text.size() + 2);
    out += '[';
    out.append(timestamp.data(), timestamp.size());
    out.append("] [TID:", 7);
    out.append(threadId.data(), threadId.size());
    out.append("] [", 3);
    out.append(levelName.data(), levelName.size());
    out.append("]\n", 2);
    AppendEscapedLogText(out, text);
    out.append("\n\n", 2);
}

void WriteToStandardError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The last component of a log path, which LogFilePath joins to its folder
// with the platform's separator.
std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind(platform::kPathSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::size_t FormatLogTimestamp(char* buffer, std::size_t size)
{
    const std::string_view text = TimestampText(platform::CurrentWallClockTime());
    const std::size_t count = std::min(text.size(), size);
    std::memcpy(buffer, text.data(), count);
    if (count < size) {
        buffer[count] = '\0';
    }
    return count;
}

LogFile::LogFile(std::string path, std::int64_t sizeLimit, bool fallsBack)
    : path_(std::move(path)),
      backupPath_(path_ + ".bak"),
      sizeLimit_(sizeLimit),
      share_(LogPathShared(path_)),
      fallsBack_(fallsBack)
{
}

void LogFile::NoteSize(std::int64_t second, std::int64_t size)
{
    checkedAt_ = second;
    sizeAtCheck_ = size;
    appendedAtCheck_ = share_->bytesAppended;
}

std::optional<std::int64_t> LogFile::SizeOfCurrentFile(std::int64_t second)
{
    // What this process appended since the last look is known; what other
    // processes appended, and a rename or delete by someone else, shows at
    // the next look: at once when the known size passes the limit (another
    // writer may have rotated the file already), else within a second.
    const std::int64_t known = sizeAtCheck_ + (share_->bytesAppended - appendedAtCheck_);
    if (known <= sizeLimit_ && second == checkedAt_) {
        return known;
    }
    const std::optional<platform::AppendFile::State> state = file_.CurrentState();
    if (!state || state->deleted || !file_.IsAt(path_)) {
        return std::nullopt;
    }
    NoteSize(second, state->size);
    return state->size;
}

bool LogFile::OpenLogFile(std::int64_t second, bool& rotated)
{
    rotated = false;
    std::optional<std::int64_t> size;
    if (file_.IsOpen()) {
        size = SizeOfCurrentFile(second);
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
    if (!file_.IsOpen()) {
        if (!file_.Open(path_)) {
            return false;
        }
        const std::optional<platform::AppendFile::State> state = file_.CurrentState();
        NoteSize(second, state ? state->size : 0);
    }
    return true;
}

bool LogFile::WriteEntry(const platform::WallClockTime& now, std::int32_t level, const char* message)
{
    bool rotated = false;
    if (!OpenLogFile(now.seconds, rotated)) {
        return false;
    }
    // Banner and entry go out in one append so that no other writer's entry
    // lands between them.
    entry_.clear();
    if (rotated) {
        entry_.append(kRotationBanner, sizeof kRotationBanner - 1);
    }
    AppendEntryText(entry_, now, level, message);
    std::size_t grewBy = 0;
    const bool whole = file_.Append(entry_.data(), entry_.size(), grewBy);
    share_->bytesAppended += static_cast<std::int64_t>(grewBy);
    return whole;
}

void LogFile::FallBack(const platform::WallClockTime& now, std::int32_t level, const char* message)
{
    std::string notice;
    if (!share_->failureReported) {
        share_->failureReported = true;
        notice = "VerdantaTessel: cannot write the log file " + path_ + ": " + file_.Failure() + "; entries go to ";
    }
    if (!fallbackTried_) {
        fallbackTried_ = true;
        if (const std::optional<std::string> folder = platform::UsableFallbackLogFolder(fallbackProblem_)) {
            auto fallback = std::make_unique<LogFile>(*folder + platform::kPathSeparator + FileNameOf(path_),
                                                      sizeLimit_, false);
            // The same file under another name would take this file's lock twice.
            if (fallback->share_ != share_) {
                fallback_ = std::move(fallback);
            } else {
                fallbackProblem_ = fallback->Path() + " is the log file itself";
            }
        }
    }
    if (!notice.empty()) {
        notice += fallback_ ? fallback_->Path() : "standard error (" + fallbackProblem_ + ")";
        std::string line;
        AppendEscapedLogText(line, notice);
        line += '\n';
        WriteToStandardError(line);
    }
    if (fallback_) {
        std::lock_guard<std::mutex> guard(fallback_->Lock());
        const bool noticed = notice.empty() || fallback_->WriteEntry(now, LogLevel::Error, notice.c_str());
        if (noticed && fallback_->WriteEntry(now, level, message)) {
            return;
        }
    }
    std::string entry;
    AppendEntryText(entry, now, level, message);
    WriteToStandardError(entry);
}

void LogFile::AppendLogEntry(std::int32_t level, const char* message)
{
    const platform::WallClockTime now = platform::CurrentWallClockTime();
    if (WriteEntry(now, level, message) || !fallsBack_) {
        return;
    }
    // A file that took part of the entry is closed, so the next entry starts
    // with a fresh look at it.
    file_.Close();
    FallBack(now, level, message);
}

void AppendLogEntry(LogFile& file, std::int32_t level, const char* message) noexcept
{
    try {
        std::lock_guard<std::mutex> guard(file.Lock());
        file.AppendLogEntry(level, message);
    } catch (...) {
        // A log that cannot be written loses the entry; the caller carries on.
    }
}

}  // namespace tessel
