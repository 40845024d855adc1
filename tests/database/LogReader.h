// Reads the entries of a log file written by the adapter.
#pragma once

#include <string>
#include <vector>

#include "support/TestFolder.h"

namespace tessel::testing {

struct LogEntry {
    std::string level;
    std::string message;
};

// Entries are "[timestamp] [TID:n] [Level]\n" + message + "\n\n"; messages
// of these tests hold no empty line.
inline std::vector<LogEntry> ReadLogEntries(const std::filesystem::path& path)
{
    const std::string text = ReadFile(path);
    std::vector<LogEntry> entries;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t headerEnd = text.find("]\n", position);
        const std::size_t levelStart = text.rfind('[', headerEnd);
        const std::size_t end = text.find("\n\n", headerEnd + 2);
        if (headerEnd == std::string::npos || levelStart == std::string::npos || end == std::string::npos) {
            break;
        }
        entries.push_back({text.substr(levelStart + 1, headerEnd - levelStart - 1),
                           text.substr(headerEnd + 2, end - headerEnd - 2)});
        position = end + 2;
    }
    return entries;
}

inline std::vector<std::string> Messages(const std::vector<LogEntry>& entries)
{
    std::vector<std::string> messages;
    for (const LogEntry& entry : entries) {
        messages.push_back(entry.message);
    }
    return messages;
}

}  // namespace tessel::testing
