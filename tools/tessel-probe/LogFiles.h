// Where the adapter writes its logs, and the failure entries it wrote while
// the probe ran, so that a failed command can show its cause at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel_probe {

// The adapter's data folder as it finds it: $PROGRAMDATA/Kovane/Tessel when
// the variable is set and not empty, else /var/lib/Kovane/Tessel.
std::string AdapterDataFolder();

// False for a name the adapter refuses as a connection name: it has no log
// of its own.
bool CanNameLogFile(const std::string& connectionName);
std::string ConnectionLogPath(const std::string& connectionName);
std::string DefaultLogPath();

// Remembers how long a log file is, to read what is appended after.
class LogMark {
public:
    explicit LogMark(std::string path);

    const std::string& Path() const { return path_; }

    // The messages of the Error and Critical entries written since the mark
    // (the whole file when it was rotated meanwhile), oldest first.
    std::vector<std::string> NewFailures() const;

private:
    std::string path_;
    std::uintmax_t size_ = 0;
};

// The Error and Critical messages of a stretch of log text.
std::vector<std::string> FailureMessages(const std::string& logText);

}  // namespace tessel_probe
