#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "configuration/CredentialsKey.h"
#include "support/TestFolder.h"

namespace tessel::testing {

struct LogEntry {
    std::string level;
    std::string message;
};

// The level of a header line "[timestamp] [TID:n] [Level]", or empty when
// the line is not one.
inline std::string HeaderLevel(const std::string& line) {
    const std::size_t tid = line.find("] [TID:");
    const std::size_t open = line.rfind("] [");
    if (line.empty() || line[0] != '[' || line.back() != ']' || tid == std::string::npos || open <= tid) {
        return "";
    }
    return line.substr(open + 3, line.size() - open - 4);
}

// Splits a log file into its entries: a header line, the message, then an
// empty line.
inline std::vector<LogEntry> ParseLogEntries(const std::string& text) {
    std::vector<LogEntry> entries;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(begin, end - begin);
        const std::string level = HeaderLevel(line);
        if (!level.empty()) {
            entries.push_back(LogEntry{level, ""});
        } else if (!entries.empty()) {
            entries.back().message += line + "\n";
        }
        begin = end + 1;
    }
    // Each message was followed by "\n\n": its own line end and an empty line.
    for (LogEntry& entry : entries) {
        if (entry.message.size() >= 2 && entry.message.compare(entry.message.size() - 2, 2, "\n\n") == 0) {
            entry.message.resize(entry.message.size() - 2);
        }
    }
    return entries;
}

inline std::vector<std::string> MessagesAt(const std::vector<LogEntry>& entries, const std::string& level) {
    std::vector<std::string> messages;
    for (const LogEntry& entry : entries) {
        if (entry.level == level) {
            messages.push_back(entry.message);
        }
    }
    return messages;
}

inline std::string Fixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TESSEL_CONFIGURATION_FIXTURES) / name;
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << "missing fixture " << path;
    }
    return ReadFile(path);
}

// Every test starts with an empty data folder and the built-in key.
class ConfigurationFileTest : public ::testing::Test {
protected:
    std::filesystem::path ConfigPath(const std::string& connection) const {
        return data_.Folder() / ("Verdanta_" + connection + "Configuration.xml");
    }
    std::filesystem::path LogPath(const std::string& connection) const {
        return data_.Folder() / ("Verdanta_" + connection + "TesselLog.log");
    }
    std::vector<LogEntry> Log(const std::string& connection) const {
        return ParseLogEntries(ReadFile(LogPath(connection)));
    }
    void WriteConfiguration(const std::string& connection, const std::string& contents) const {
        std::filesystem::create_directories(data_.Folder());
        WriteFile(ConfigPath(connection), contents);
    }

    TemporaryDataFolder data_;
    ScopedEnvironment key_{kCredentialsKeyVariable, ""};
};

}  // namespace tessel::testing
