// A connection's LogFileSize setting as the rotation limit of its log.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LogEntries.h"
#include "logging/Logger.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using tessel::Logger;
using tessel::testing::Entry;
using tessel::testing::ParseEntries;
using tessel::testing::ReadFile;
using tessel::testing::TemporaryDataFolder;

// Fixture for the tests below: SetUp creates the temporary data folder before each test so that a
// Logger has somewhere to create its file.
class LogFileSize : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(data_.Folder()); }
    TemporaryDataFolder data_;
};

TEST_F(LogFileSize, AUsableSettingIsTheLimitAndAnyOtherKeepsTenMebibytesWithOneWarning)
{
    // setting is what UseLogFileSize receives, with std::nullopt standing for a connection that
    // has no LogFileSize at all; limit is the SizeLimit expected afterwards.
    struct Case {
        std::optional<std::int64_t> setting;
        std::int64_t limit;
    };
    // The first three are kept as given, from the smallest usable size up to the largest 32-bit
    // signed value; every other row, including 65535 just below the minimum and 2147483648 just
    // above the 32-bit range, falls back to 10485760.
    const Case cases[] = {
        {65536, 65536},           {1048576, 1048576},       {2147483647, 2147483647},
        {std::nullopt, 10485760}, {0, 10485760},            {-1, 10485760},
        {65535, 10485760},        {-2147483647, 10485760},  {2147483648, 10485760},
    };
    // Each case logs to a file of its own, named after its round number, so entries left by an
    // earlier case are never counted again.
    int round = 0;
    for (const Case& c : cases) {
        const std::string shown = c.setting ? std::to_string(*c.setting) : "(missing)";
        SCOPED_TRACE(shown);
        // Threshold 4 keeps every level up to Debug, so the Warning written for a rejected setting
        // is not filtered out.
        Logger logger("Verdanta_Size" + std::to_string(++round), tessel::kLogFileSizeLimit, 4);
        logger.UseLogFileSize(c.setting);
        EXPECT_EQ(logger.SizeLimit(), c.limit);
        // A kept setting writes nothing, and then the file may not exist; an absent file counts as
        // no entries.
        const std::vector<Entry> entries =
            fs::exists(logger.Path()) ? ParseEntries(ReadFile(logger.Path())) : std::vector<Entry>{};
        // An empty optional never equals a limit, so the missing case takes the warning branch,
        // just as 0 does (0 against 10485760).
        if (c.limit == c.setting) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].level, "Warning");
            EXPECT_EQ(entries[0].message, "Logger: LogFileSize " + shown +
                                              " is not usable; the log rotates at 10485760 bytes (the smallest "
                                              "usable size is 65536).");
        }
    }
}

TEST_F(LogFileSize, TheLogRotatesAtTheSetLimit)
{
    Logger logger("Verdanta_Rotating", tessel::kLogFileSizeLimit, 4);
    logger.UseLogFileSize(65536);
    const fs::path backup = logger.Path() + ".bak";
    const std::string line(1000, 'r');
    int written = 0;
    // The cap of 200 entries ends the loop even if the log never rotates, and the assertion below
    // then fails.
    while (!fs::exists(backup) && written < 200) {
        logger.Log(4, line);
        ++written;
    }
    ASSERT_TRUE(fs::exists(backup));
    // The entry that found the file over 65536 bytes moved it aside: 66 of
    // about 1050 bytes each make the first file that is over the limit.
    EXPECT_GT(fs::file_size(backup), 65536u);
    EXPECT_LT(fs::file_size(backup), 65536u + 1100u);
    // The entry that moved the file aside was written into the new file, so the backup holds every
    // entry but the last.
    EXPECT_EQ(ParseEntries(ReadFile(backup)).size(), static_cast<std::size_t>(written - 1));
}

}  // namespace
