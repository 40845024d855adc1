/*
 * Locates the adapter's log files and picks out the Error and Critical entries appended since a
 * mark. A LogMark records a file's size when constructed, and its NewFailures reads from that
 * offset, or from the start when the file has become shorter. AdapterLog holds one mark on the
 * data-folder path and one on the fallback path, so it must be built before the adapter acts.
 * FailureMessages splits text into entries at header lines and keeps the body of each failure
 * entry.
 */
#include "LogFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "configuration/ConnectionText.h"

namespace tessel_probe {

namespace {

// "[2024-03-01 06:00:00.123+01:00] [TID:42] [Error]" gives "Error".
bool EntryHeader(const std::string& line, std::string& level)
{
    // A header starts with '[' and ends with ']'. The +3 skips the "] [" separator, and the length
    // leaves out that separator plus the final ']'.
    if (line.size() < 4 || line.front() != '[' || line.back() != ']') {
        return false;
    }
    const std::string::size_type tid = line.find("] [TID:");
    if (tid == std::string::npos) {
        return false;
    }
    // Adding 7 skips "] [TID:", so the search finds the separator after the thread id.
    const std::string::size_type levelStart = line.find("] [", tid + 7);
    if (levelStart == std::string::npos) {
        return false;
    }
    level = line.substr(levelStart + 3, line.size() - levelStart - 4);
    return true;
}

}  // namespace

std::string AdapterDataFolder()
{
    const char* programData = std::getenv("PROGRAMDATA");
    // An empty variable is treated as unset.
    const std::string root = programData != nullptr && *programData != '\0' ? programData : "/var/lib";
    return root + "/Kovane/Tessel";
}

bool CanNameLogFile(const std::string& connectionName)
{
    return tessel::IsValidConnectionText(connectionName);
}

std::string ConnectionLogPath(const std::string& connectionName)
{
    return AdapterDataFolder() + "/Verdanta_" + connectionName + "TesselLog.log";
}

std::string DefaultLogPath() { return AdapterDataFolder() + "/VerdantaTesselLog.log"; }

std::string FallbackLogFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    const std::string root = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    // The real user id in the folder name keeps different users' fallback logs apart.
    return root + "/verdanta-tessel-" + std::to_string(::getuid());
}

std::string FallbackLogPath(const std::string& logPath)
{
    // Only the file name of `logPath` is kept; its folder is replaced.
    return FallbackLogFolder() + "/" + std::filesystem::path(logPath).filename().string();
}

LogMark::LogMark(std::string path) : path_(std::move(path))
{
    std::error_code error;
    // A file missing at the mark gets size 0 and existed_ false, so its whole content counts as
    // new if it appears later.
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    existed_ = !error;
    size_ = error ? 0 : size;
}

bool LogMark::Exists() const
{
    std::error_code error;
    return std::filesystem::is_regular_file(path_, error);
}

bool LogMark::Grew() const
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    // A rotated file may be shorter than the mark and still hold new entries.
    return !error && (!existed_ || size != size_);
}

std::vector<std::string> LogMark::NewFailures() const
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    if (error) {
        return {};
    }
    // Opened in binary mode, so the seek offset matches the byte size reported by file_size.
    std::ifstream in(path_, std::ios::binary);
    // A file shorter than the mark is read from the start; an unchanged size seeks to the end and
    // reads nothing.
    if (size >= size_) {
        in.seekg(static_cast<std::streamoff>(size_));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return FailureMessages(text.str());
}

AdapterLog::AdapterLog(const std::string& primaryPath)
    : primary_(primaryPath), fallback_(FallbackLogPath(primaryPath))
{
}

std::vector<const LogMark*> AdapterLog::ExistingPlaces() const
{
    std::vector<const LogMark*> places;
    // The primary place is listed first, then the fallback.
    for (const LogMark* mark : {&primary_, &fallback_}) {
        if (mark->Exists()) {
            places.push_back(mark);
        }
    }
    return places;
}

std::vector<std::string> AdapterLog::NewFailures() const
{
    // The primary's failures come before the fallback's, each list oldest first.
    std::vector<std::string> failures = primary_.NewFailures();
    std::vector<std::string> fallback = fallback_.NewFailures();
    failures.insert(failures.end(), fallback.begin(), fallback.end());
    return failures;
}

std::vector<std::string> FailureMessages(const std::string& logText)
{
    std::vector<std::string> messages;
    std::istringstream in(logText);
    std::string line;
    std::string level;
    std::string message;
    bool inEntry = false;
    // The message is cleared for every entry, but it is kept only when the entry's level is Error
    // or Critical, without its trailing newlines.
    const auto finish = [&] {
        if (inEntry && (level == "Error" || level == "Critical")) {
            while (!message.empty() && message.back() == '\n') message.pop_back();
            messages.push_back(message);
        }
        message.clear();
    };
    while (std::getline(in, line)) {
        // Strips the CR of CRLF lines, so the header's check for a final ']' still works.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string headerLevel;
        if (EntryHeader(line, headerLevel)) {
            finish();
            level = headerLevel;
            inEntry = true;
        } else if (inEntry) {
            // Only the lines after a header form its message; text before the first header is
            // dropped.
            message += line + "\n";
        }
    }
    // The last entry has no following header to close it.
    finish();
    return messages;
}

}  // namespace tessel_probe
