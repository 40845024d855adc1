// The connection's log as a host meets it through the exports: texts from the
// server and from the host cannot forge entries, and the configuration's
// LogFileSize sets where the log rotates.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HostTest.h"
#include "LogEntries.h"

namespace {

namespace fs = std::filesystem;
using namespace tessel::testing;
using ::testing::HasSubstr;

// A header that a reader of the log would take for an entry of its own.
const char kForged[] = "\r\n[2026-01-01 00:00:00.000+00:00] [TID:1] [Error]\nOperation failed.";

// One path, P1, with a numeric parameter Temp, a parameter whose name carries a CR LF and a forged
// entry header, and the Start and End dates of batch B1. The script deletes all rows first, so it
// can be run again before each test.
const char kForgingSite[] = R"(
    DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; DELETE FROM AG_C_DATA; DELETE FROM AG_D_DATA;
    DELETE FROM AG_R_DATA;
    INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('P1', 1, 1);
    INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
      ('P1', 'Temp', 'double', 'C', 'G1'),
      ('P1', 'Dose' || char(13, 10) || '[2026-01-01 00:00:00.000+00:00] [TID:1] [Error]' || char(10) ||
             'Operation failed.', 'double', 'C', 'G1'),
      ('P1', 'Start', 'date', 'D', NULL), ('P1', 'End', 'date', 'D', NULL);
    INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE, PS_NAME, OFFSET) VALUES
      ('P1', 'Temp', '2024-03-01 08:00:00', 21.5, NULL, 'B1', 0),
      ('P1', 'Temp', '2024-03-01 08:01:00', 22.5, NULL, 'B1', 60);
    INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, NUMBER_VALUE, TEXT_VALUE) VALUES
      ('P1', 'Start', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:00:00', NULL, NULL),
      ('P1', 'End', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:03:00', NULL, NULL);)";

// Names Start and End as the batch time fields, so getBatchTimes can look up a batch by its name.
const char kBatchFields[] = "    <setting key=\"StartTimeField\" value=\"Start\" />\n"
                            "    <setting key=\"StopTimeField\" value=\"End\" />\n";

class LogHost : public HostTest {};

TEST_F(LogHost, ATagNameFromTheServerAndABatchNameFromTheHostStayInsideTheirEntries)
{
    BrowseSite::Execute("Scratch", kForgingSite);
    const tessel2_connection connection = Open("Forge", "Scratch", kBatchFields);
    // The same text that the SQL builds with char(13, 10) and char(10), so the lookup finds the
    // forged parameter.
    const std::string tagName = std::string("Dose") + kForged;
    const tessel2_tag tag = TagOf(connection, "P1", tagName);
    ASSERT_NE(tag, 0u) << "the server's name reaches the host unchanged";
    tessel2_vector values = 0;
    // Reading the tag is what brings its name into the connection log; the values are freed at
    // once because only the log is checked.
    ASSERT_EQ(readCurrent(connection, &tag, 1, &values), TESSEL2_OK);
    vectorFree(values);

    // The host's batch name carries the same forged header, and the lookup logs it inside a
    // PS_NAME condition, which is what the search below looks for.
    const std::string batch = std::string("B1") + kForged;
    tessel2_time start = 0;
    tessel2_time end = 0;
    // EXPECT rather than ASSERT, so that the log is still checked even if the lookup fails.
    EXPECT_EQ(getBatchTimes(NodeOf(connection, "P1"), batch.c_str(), k0800, &start, &end), TESSEL2_OK);

    // Every header in the file is the logger's own: no entry is an Error,
    // and the two names appear escaped, each inside one entry.
    const std::vector<Entry> entries = ParseEntries(ReadFile(ConnectionLog("Forge")));
    ASSERT_FALSE(entries.empty());
    // Each CR and LF is written as a backslash and a letter, while the forged header's text stays
    // as it was.
    const std::string escaped = "\\r\\n[2026-01-01 00:00:00.000+00:00] [TID:1] [Error]\\nOperation failed.";
    int tagEntries = 0;
    int batchEntries = 0;
    for (const Entry& entry : entries) {
        // Nothing in this test logs at Error level, so any Error entry would be a forged header
        // that the parser took for a real one.
        EXPECT_NE(entry.level, "Error") << entry.message;
        EXPECT_EQ(entry.message.find('\n'), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find('\r'), std::string::npos) << entry.message;
        // The comparison adds 0 or 1, which counts the entries that hold each escaped name.
        tagEntries += entry.message.find("Dose" + escaped) != std::string::npos;
        batchEntries += entry.message.find("PS_NAME='B1" + escaped + "'") != std::string::npos;
    }
    EXPECT_GE(tagEntries, 1);
    EXPECT_GE(batchEntries, 1);
}

TEST_F(LogHost, TheConnectionLogRotatesAtTheConfiguredLogFileSize)
{
    BrowseSite::Execute("Scratch", kForgingSite);
    // The configuration sets the rotation limit to the smallest usable size.
    const tessel2_connection connection =
        Open("Small", "Scratch", "    <setting key=\"LogFileSize\" value=\"65536\" />\n");
    const tessel2_tag temp = TagOf(connection, "P1", "Temp");
    const fs::path log = ConnectionLog("Small");
    const fs::path backup = log.string() + ".bak";

    // Each read adds a few hundred bytes of statements and rows.
    for (int read = 0; read < 2000 && !fs::exists(backup); ++read) {
        tessel2_vector values = 0;
        ASSERT_EQ(readCurrent(connection, &temp, 1, &values), TESSEL2_OK);
        vectorFree(values);
    }
    ASSERT_TRUE(fs::exists(backup)) << "no rotation after " << fs::file_size(log) << " bytes";
    // Moved aside by the first entry that found it over 64 KiB, never much
    // later; the new file starts with the banner.
    EXPECT_GT(fs::file_size(backup), 65536u);
    // The 4096 bytes of slack allow the last entry that pushed the file over the limit, and no
    // more.
    EXPECT_LT(fs::file_size(backup), 65536u + 4096u);
    // rfind with position 0 checks only whether the text starts with the banner.
    EXPECT_EQ(ReadFile(log).rfind("-------------------------------------\nLog file size above the limit.", 0), 0u);
}

TEST_F(LogHost, AnUnusableLogFileSizeKeepsTenMebibytesAndSaysSo)
{
    BrowseSite::Execute("Scratch", kForgingSite);
    struct Case {
        const char* value;  // nullptr: no LogFileSize setting in the file
        const char* shown;
    };
    // shown is the value the warning reports: text that is not a number reads as 0, and 3000000000
    // reads as 3000000000 − 4294967296 = −1294967296 once kept in 32 bits.
    const Case cases[] = {{"abc", "0"}, {"0", "0"}, {"-1", "-1"}, {"65535", "65535"}, {"3000000000", "-1294967296"},
                          {nullptr, "(missing)"}};
    int round = 0;
    for (const Case& c : cases) {
        // A connection name per case gives each case a log of its own.
        const std::string name = "Size" + std::to_string(++round);
        const std::string setting =
            c.value != nullptr ? std::string("    <setting key=\"LogFileSize\" value=\"") + c.value + "\" />\n" : "";
        Open(name, "Scratch", setting);
        // The lambda gathers the entries that begin with "Warning: " and mention LogFileSize, so
        // other warnings in the log are not counted.
        const std::vector<std::string> warnings = [&] {
            std::vector<std::string> found;
            for (const std::string& entry : LogEntries(ConnectionLog(name))) {
                if (entry.find("LogFileSize") != std::string::npos && entry.rfind("Warning: ", 0) == 0) {
                    found.push_back(entry);
                }
            }
            return found;
        }();
        // ElementsAre demands exactly one such warning per connection, with the reported value and
        // the fallback size.
        EXPECT_THAT(warnings, ::testing::ElementsAre("Warning: Logger: LogFileSize " + std::string(c.shown) +
                                                     " is not usable; the log rotates at 10485760 bytes (the "
                                                     "smallest usable size is 65536)."))
            << (c.value != nullptr ? c.value : "missing");
    }
}

}  // namespace
