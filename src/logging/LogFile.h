#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "logging/LogPathLock.h"
#include "platform/AppendFile.h"
#include "platform/Clock.h"

namespace tessel {

// One log file with its size limit and its single ".bak" generation.
//
// The file is kept open between entries, and an entry costs one append: its
// size is known from the last look at the file plus what this process's
// writers of the file appended since. A file found strictly over the limit
// is moved to ".bak" and a new one is started with a banner; the file is
// looked at again (size, and whether its path still names it) whenever the
// known size passes the limit, and at least once a second, so a file that
// someone else deleted, moved aside or rotated is reopened (created) at its
// path within a second. Each entry reaches the file in one append, complete,
// before AppendLogEntry returns. Callers hold Lock() around AppendLogEntry.
//
// The message is escaped (LogText.h), so every header in the file is one
// that this writer made.
//
// An entry that cannot be written to the file is not lost: it goes to a
// file of the same name in the per-user fallback folder
// (platform::FallbackLogFolder), or to standard error when that folder is
// not safe to use. The first such failure of the file in the process is told
// once on standard error, in one line, and as the first entry of the
// fallback file. Each later entry tries the file itself first again.
class LogFile {
public:
    // A fallback file (`fallsBack` false) keeps to itself and to standard
    // error.
    LogFile(std::string path, std::int64_t sizeLimit, bool fallsBack = true);

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& Path() const { return path_; }

    // The lock of every writer of this file in the process.
    std::mutex& Lock() { return share_->lock; }

    // Writes one entry, to the fallback when the file cannot take it.
    void AppendLogEntry(std::int32_t level, const char* message);

    // From the next entry on, the file rotates when found over this size.
    void SetSizeLimit(std::int64_t sizeLimit) { sizeLimit_ = sizeLimit; }
    std::int64_t SizeLimit() const { return sizeLimit_; }

private:
    // Writes one entry to this file only; false, with the reason in
    // file_.Failure(), when it could not be opened or took less than the
    // whole entry.
    bool WriteEntry(const platform::WallClockTime& now, std::int32_t level, const char* message);
    void FallBack(const platform::WallClockTime& now, std::int32_t level, const char* message);

    // Size check, rotation and (re)opening. True when the file is open;
    // `rotated` tells whether this call started a new file.
    bool OpenLogFile(std::int64_t second, bool& rotated);

    // The size of the open file while it is still the one at the path.
    std::optional<std::int64_t> SizeOfCurrentFile(std::int64_t second);
    void NoteSize(std::int64_t second, std::int64_t size);

    std::string path_;
    std::string backupPath_;
    std::int64_t sizeLimit_;
    std::shared_ptr<LogPathShare> share_;  // with the other writers of the file
    platform::AppendFile file_;
    std::int64_t checkedAt_ = -1;       // wall-clock second of the last look at the file
    std::int64_t sizeAtCheck_ = 0;      // its size then
    std::int64_t appendedAtCheck_ = 0;  // share_->bytesAppended then
    std::string entry_;                 // reused so the steady state does not allocate
    bool fallsBack_;
    bool fallbackTried_ = false;
    std::unique_ptr<LogFile> fallback_;  // made at the first failure, when its folder is safe
    std::string fallbackProblem_;        // why there is none
};

// Writes one entry to `file` while holding its lock; never throws.
void AppendLogEntry(LogFile& file, std::int32_t level, const char* message) noexcept;

// The local time with milliseconds and UTC offset, as
// "2014-03-05 14:07:09.123+01:00", written into at most `size` characters of
// `buffer` (terminated when there is room). Returns the characters written.
std::size_t FormatLogTimestamp(char* buffer, std::size_t size);
std::size_t FormatLogTimestamp(std::int64_t seconds, std::int32_t milliseconds, char* buffer, std::size_t size);

}  // namespace tessel
