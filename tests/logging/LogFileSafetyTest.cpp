// The log file is opened where its name is, never through a link: whatever
// is planted under the name counts as a file that cannot be opened, and the
// entry goes to the fallback instead.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LogEntries.h"
#include "logging/Logger.h"
#include "platform/FallbackLogFolder.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tessel::Logger;
using tessel::testing::Entry;
using tessel::testing::ParseEntries;
using tessel::testing::ReadFile;
using tessel::testing::ScopedEnvironment;
using tessel::testing::TemporaryDataFolder;
using tessel::testing::TemporaryFolder;
using tessel::testing::WriteFile;

#ifndef _WIN32

class LogFileSafety : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(data_.Folder()); }

    fs::path LogPath(const std::string& prefix) const { return data_.Folder() / (prefix + "TesselLog.log"); }
    fs::path FallbackPath(const std::string& prefix) const
    {
        return fs::path(tessel::platform::FallbackLogFolder()) / (prefix + "TesselLog.log");
    }

    TemporaryDataFolder data_;
    TemporaryFolder temporary_;
    // TMPDIR points at the fixture's temporary folder, so the fallback folder is made there.
    ScopedEnvironment temporaryVariable_{"TMPDIR", temporary_.Path().string()};
};

TEST_F(LogFileSafety, WhatIsPlantedUnderTheNameIsNeitherFollowedNorWritten)
{
    // A file only its owner (here root) may write, somewhere else.
    const fs::path guarded = temporary_.Path() / "guarded";
    // The guarded file lies outside the data folder; its content is checked at the end to show no
    // link was written through.
    WriteFile(guarded, "secret\n");
    ::chmod(guarded.c_str(), 0600);

    // The reader stays open after the loop, so the pipe can be checked for stray bytes at the end.
    int reader = -1;
    struct Case {
        const char* prefix;
        std::function<void(const fs::path& log)> plant;
        std::string reason;
    };
    const Case cases[] = {
        {"Verdanta_Link", [&](const fs::path& log) { fs::create_symlink(guarded, log); },
         "the name is a symbolic link"},
        {"Verdanta_Dangling",
         [&](const fs::path& log) { fs::create_symlink(temporary_.Path() / "created-through-link", log); },
         "the name is a symbolic link"},
        // Without a reader, opening the pipe for writing fails at once.
        {"Verdanta_Fifo", [](const fs::path& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
         std::strerror(ENXIO)},
        // With one, it opens, and is refused for what it is.
        {"Verdanta_ReadFifo",
         [&reader](const fs::path& log) {
             ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
             // O_NONBLOCK lets this open for reading return without waiting for a writer.
             reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
             ASSERT_GE(reader, 0);
         },
         "not a regular file"},
        {"Verdanta_Foreign",
         [](const fs::path& log) {
             WriteFile(log, "");
             ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0) << "the test needs to run as root";
         },
         "the file belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const fs::path log = LogPath(c.prefix);
        c.plant(log);
        ::testing::internal::CaptureStderr();
        {
            // The logger is destroyed inside the capture, so anything it writes while closing is
            // captured too.
            Logger logger(c.prefix, tessel::kLogFileSizeLimit, 4);
            logger.Log(1, "entry");  // a pipe without a reader must not hold it
        }
        const std::string told = ::testing::internal::GetCapturedStderr();
        // The reason follows the log's path, as in "<path>: the name is a symbolic link; entries
        // go to ...".
        EXPECT_THAT(told, HasSubstr(log.string() + ": " + c.reason + "; entries go to "));
        const std::vector<Entry> entries = ParseEntries(ReadFile(FallbackPath(c.prefix)));
        // The notice comes first and the entry second.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].message, "entry");
    }
    char unread = 0;
    // A read of zero or less means no byte ever reached the pipe.
    EXPECT_LE(::read(reader, &unread, 1), 0) << "nothing was written into the pipe";
    ::close(reader);
    EXPECT_EQ(ReadFile(guarded), "secret\n");
    // The dangling link's target was never created, so the log was not opened through the link.
    EXPECT_FALSE(fs::exists(temporary_.Path() / "created-through-link"));
    // The file owned by another user is left empty, so it was not written to.
    EXPECT_EQ(fs::file_size(LogPath("Verdanta_Foreign")), 0u);
}

TEST_F(LogFileSafety, ALinkThatReplacesTheOpenFileIsNotFollowed)
{
    const fs::path log = LogPath("Verdanta_Swapped");
    const fs::path guarded = temporary_.Path() / "guarded";
    WriteFile(guarded, "secret\n");
    Logger logger("Verdanta_Swapped", tessel::kLogFileSizeLimit, 4);
    logger.Log(3, "before");
    // A rename keeps an open descriptor on the moved file, and a link to the guarded file takes
    // the log's name.
    fs::rename(log, temporary_.Path() / "moved");
    fs::create_symlink(guarded, log);
    // The writer looks at its file again at least once a second.
    ::sleep(1);
    ::testing::internal::CaptureStderr();
    // After the writer has looked at its file again, it sees the link and sends this entry to the
    // fallback rather than through the link.
    logger.Log(3, "after");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(guarded), "secret\n");
    const std::vector<Entry> fallback = ParseEntries(ReadFile(FallbackPath("Verdanta_Swapped")));
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(fallback.back().message, "after");
}

TEST_F(LogFileSafety, NewLogFilesAreForTheirOwnerOnly)
{
    // With umask 0, the new files' modes come from the logger alone.
    const mode_t previous = ::umask(0);
    // With a size limit of 100, the 200-byte entry fills the file, and the next entry starts a new
    // file while the old one becomes the .bak copy.
    Logger logger("Verdanta_Private", 100, 4);
    logger.Log(3, std::string(200, 'a'));
    logger.Log(3, "rotated");
    tessel::LogToDefaultFile(1, "default", "Verdanta");
    ::umask(previous);
    for (const fs::path& path :
         {LogPath("Verdanta_Private"), fs::path(LogPath("Verdanta_Private").string() + ".bak"), data_.DefaultLog()}) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
        // Masking with 07777 keeps the setuid, setgid and sticky bits, so these must be clear as
        // well; each file must be exactly 0600.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << path;
    }
}

#endif

}  // namespace
