// Where the adapter writes its logs, and the failure entries it wrote while
// the probe ran, so that a failed command can show its cause at once. A log
// the adapter cannot write in its data folder goes to a file of the same name
// in a per-user fallback folder, so both places are watched.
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

// Where the adapter writes a log it cannot write in the data folder:
// ${TMPDIR:-/tmp}/verdanta-tessel-<uid>.
std::string FallbackLogFolder();

// The file of the same name as `logPath` in the fallback folder.
std::string FallbackLogPath(const std::string& logPath);

// Remembers how long a log file is, to read what is appended after.
class LogMark {
public:
    explicit LogMark(std::string path);

    const std::string& Path() const { return path_; }
    bool Exists() const;

    // Whether the file grew, or appeared, since the mark.
    bool Grew() const;

    // The messages of the Error and Critical entries written since the mark
    // (the whole file when it was rotated meanwhile), oldest first.
    std::vector<std::string> NewFailures() const;

private:
    std::string path_;
    bool existed_ = false;
    std::uintmax_t size_ = 0;
};

// One log of the adapter in both of its places: the data folder first, then
// the fallback folder.
class AdapterLog {
public:
    explicit AdapterLog(const std::string& primaryPath);

    const LogMark& Primary() const { return primary_; }
    const LogMark& Fallback() const { return fallback_; }

    // The places that hold a file now, the data folder first.
    std::vector<const LogMark*> ExistingPlaces() const;

    // The failures written since the marks, from the data folder and then
    // the fallback folder.
    std::vector<std::string> NewFailures() const;

private:
    LogMark primary_;
    LogMark fallback_;
};

// The Error and Critical messages of a stretch of log text.
std::vector<std::string> FailureMessages(const std::string& logText);

}  // namespace tessel_probe
