#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "logging/LogPathLock.h"
#include "platform/AppendFile.h"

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
class LogFile {
public:
    LogFile(std::string path, std::int64_t sizeLimit);

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& Path() const { return path_; }

    // The lock of every writer of this file in the process.
    std::mutex& Lock() { return share_->lock; }

    // Writes one entry; a file that cannot be opened loses the entry.
    void AppendLogEntry(std::int32_t level, const char* message);

private:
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
};

// Writes one entry to `file` while holding its lock; never throws.
void AppendLogEntry(LogFile& file, std::int32_t level, const char* message) noexcept;

// The local time with milliseconds and UTC offset, as
// "2014-03-05 14:07:09.123+01:00", written into at most `size` characters of
// `buffer` (terminated when there is room). Returns the characters written.
std::size_t FormatLogTimestamp(char* buffer, std::size_t size);
std::size_t FormatLogTimestamp(std::int64_t seconds, std::int32_t milliseconds, char* buffer, std::size_t size);

}  // namespace tessel
