// The lock shared by the writers of one log file.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "logging/LogPathLock.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using tessel::LogPathLock;
using tessel::LogPathLocksInUse;

// Spellings with "." or ".." resolve to the same file and share one mutex, while the backup and a
// different log name each get their own.
TEST(LogPathLockTest, OneFileHasOneLockHoweverItsPathIsSpelt)
{
    tessel::testing::TemporaryFolder folder;
    fs::create_directories(folder.Path() / "logs");
    const std::string path = (folder.Path() / "logs" / "Verdanta_LineTesselLog.log").string();
    const std::string sep(1, fs::path::preferred_separator);
    // The in-use count is compared against its starting value, so locks held elsewhere in the
    // process do not matter.
    const std::size_t before = LogPathLocksInUse();
    {
        const std::shared_ptr<std::mutex> lock = LogPathLock(path);
        EXPECT_EQ(LogPathLock(path), lock);
        EXPECT_EQ(LogPathLock((folder.Path() / "logs" / "." / "Verdanta_LineTesselLog.log").string()), lock);
        // Built by hand with the platform separator, so the ".." reaches the lock as written and
        // is not tidied up by path composition.
        EXPECT_EQ(LogPathLock(folder.Path().string() + sep + "logs" + sep + ".." + sep + "logs" + sep +
                              "Verdanta_LineTesselLog.log"),
                  lock);
        EXPECT_NE(LogPathLock(path + ".bak"), lock);
        EXPECT_NE(LogPathLock((folder.Path() / "logs" / "Verdanta_OtherTesselLog.log").string()), lock);
        // The locks for the backup and the other file were temporaries released at the end of
        // their statements, so only the held lock still counts.
        EXPECT_EQ(LogPathLocksInUse(), before + 1);
    }
    // Forgotten with its last holder.
    EXPECT_EQ(LogPathLocksInUse(), before);
}

}  // namespace
