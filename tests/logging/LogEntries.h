// Reading a log file back as its entries, for the logging tests.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace tessel::testing {

// One entry: header line, message, empty line.
inline const std::regex kEntry(R"(\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)\] \[TID:(\d+)\] \[(\w+)\]\n)");

struct Entry {
    std::string level;
    std::string message;
    unsigned long threadId;
};

// Splits a log file into its entries; fails the test on any stray byte.
inline std::vector<Entry> ParseEntries(const std::string& text)
{
    std::vector<Entry> entries;
    std::size_t position = 0;
    while (position < text.size()) {
        std::smatch header;
        const std::string rest = text.substr(position);
        if (!std::regex_search(rest, header, kEntry, std::regex_constants::match_continuous)) {
            ADD_FAILURE() << "torn or malformed entry at byte " << position << ": " << rest.substr(0, 80);
            break;
        }
        const std::size_t messageStart = position + header.length(0);
        const std::size_t end = text.find("\n\n", messageStart);
        if (end == std::string::npos) {
            ADD_FAILURE() << "entry without its closing empty line at byte " << position;
            break;
        }
        entries.push_back({header[3], text.substr(messageStart, end - messageStart), std::stoul(header[2])});
        position = end + 2;
    }
    return entries;
}

}  // namespace tessel::testing
