#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/AppendFile.h"

namespace tessel {

// One log file with its size limit and its single ".bak" generation.
//
// The file is kept open between entries, yet every entry behaves as if the
// file were opened anew: its size is checked first, a file found strictly
// over the limit is moved to ".bak" and a new one is started with a banner,
// and a file that someone else deleted, or rotated because it was over the
// limit, is reopened (created) at its path. A file that someone moved aside
// while under the limit is noticed within a second. Each entry reaches the
// file in one append, complete, before AppendLogEntry returns. Callers
// serialise entries of one LogFile.
class LogFile {
public:
    LogFile(std::string path, std::int64_t sizeLimit);

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& Path() const { return path_; }

    // Writes one entry; a file that cannot be opened loses the entry.
    void AppendLogEntry(std::int32_t level, const char* message);

private:
    // Size check, rotation and (re)opening. True when the file is open;
    // `rotated` tells whether this call started a new file.
    bool OpenLogFile(bool& rotated);

    // The size of the open file when it is still the one at the path.
    std::optional<std::int64_t> SizeOfCurrentFile();

    std::string path_;
    std::string backupPath_;
    std::int64_t sizeLimit_;
    platform::AppendFile file_;
    std::int64_t pathCheckedAt_ = -1;  // wall-clock second of the last path lookup
    std::string entry_;  // reused so the steady state does not allocate
};

// Writes one entry to `file` while holding `lock`.
void AppendLogEntry(std::mutex& lock, LogFile& file, std::int32_t level, const char* message) noexcept;

// The local time with milliseconds and UTC offset, as
// "2014-03-05 14:07:09.123+01:00", written into at most `size` characters of
// `buffer` (terminated when there is room). Returns the characters written.
std::size_t FormatLogTimestamp(char* buffer, std::size_t size);
std::size_t FormatLogTimestamp(std::int64_t seconds, std::int32_t milliseconds, char* buffer, std::size_t size);

}  // namespace tessel
