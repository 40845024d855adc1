#pragma once

#include <filesystem>
#include <regex>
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

// Splits a log file into its entries: "[timestamp] [TID:n] [Level]\n", the
// message, then an empty line.
inline std::vector<LogEntry> ParseLogEntries(const std::string& text) {
    static const std::regex header(R"(\[[^\]\n]*\] \[TID:[0-9]+\] \[([A-Za-z]+)\]\n)");
    std::vector<std::smatch> headers(std::sregex_iterator(text.begin(), text.end(), header), std::sregex_iterator());
    std::vector<LogEntry> entries;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const auto begin = static_cast<std::size_t>(headers[i].position(0) + headers[i].length(0));
        const auto end = i + 1 < headers.size() ? static_cast<std::size_t>(headers[i + 1].position(0)) : text.size();
        std::string message = text.substr(begin, end - begin);
        if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\n\n") == 0) {
            message.resize(message.size() - 2);
        }
        entries.push_back(LogEntry{headers[i][1].str(), message});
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
