// A log file that cannot be written: its entries go to the file of the same
// name in the per-user fallback folder, or to standard error, and the cause
// is told once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "LogEntries.h"
#include "logging/Logger.h"
#include "platform/FallbackLogFolder.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using tessel::Logger;
using tessel::testing::Entry;
using tessel::testing::ParseEntries;
using tessel::testing::ReadFile;
using tessel::testing::ScopedEnvironment;
using tessel::testing::TemporaryDataFolder;
using tessel::testing::TemporaryFolder;

#ifdef _WIN32
// Names the environment variable that holds the temporary folder on each platform; the fixture
// points it at a fresh folder.
constexpr char kTemporaryFolderVariable[] = "TMP";
#else
constexpr char kTemporaryFolderVariable[] = "TMPDIR";
#endif

// Each test gets its own data folder and its own temporary folder, so the fallback folder is made
// fresh for each test.
class LogFallback : public ::testing::Test {
protected:
    // Only the data folder is made here, so a test can block a single log file by putting
    // something in its place.
    void SetUp() override { fs::create_directories(data_.Folder()); }

    // A log file's name is the prefix followed by "TesselLog.log", as in
    // Verdanta_BlockedTesselLog.log. The fallback file takes the same name.
    fs::path LogPath(const std::string& prefix) const { return data_.Folder() / (prefix + "TesselLog.log"); }
    fs::path FallbackFolder() const { return fs::u8path(tessel::platform::FallbackLogFolder()); }
    fs::path FallbackPath(const std::string& prefix) const { return FallbackFolder() / (prefix + "TesselLog.log"); }

    // Standard error while `action` runs.
    static std::string StandardErrorOf(const std::function<void()>& action)
    {
        ::testing::internal::CaptureStderr();
        // Capture starts before the action and ends after it, so all text written to standard
        // error while the action runs is returned.
        action();
        return ::testing::internal::GetCapturedStderr();
    }

    TemporaryDataFolder data_;
    TemporaryFolder temporary_;
    // Members are built in the order they are declared, so temporary_ exists before its path is
    // read here.
    ScopedEnvironment temporaryVariable_{kTemporaryFolderVariable, temporary_.Path().string()};
};

TEST_F(LogFallback, TheFolderIsNamedAfterTheUserInTheTemporaryFolder)
{
#ifdef _WIN32
    EXPECT_EQ(FallbackFolder(), temporary_.Path() / "VerdantaTessel");
#else
    // The per-user part of the name is the effective uid.
    EXPECT_EQ(FallbackFolder(), temporary_.Path() / ("verdanta-tessel-" + std::to_string(::geteuid())));
    {
        // Extra separators at the end of the variable must not change the folder's name.
        ScopedEnvironment slashes(kTemporaryFolderVariable, temporary_.Path().string() + "//");
        EXPECT_EQ(FallbackFolder(), temporary_.Path() / ("verdanta-tessel-" + std::to_string(::geteuid())));
    }
    {
        ScopedEnvironment empty(kTemporaryFolderVariable, "");
        // An empty variable falls back to /tmp.
        EXPECT_EQ(tessel::platform::FallbackLogFolder(), "/tmp/verdanta-tessel-" + std::to_string(::geteuid()));
    }
#endif
    EXPECT_FALSE(fs::exists(FallbackFolder())) << "naming the folder creates nothing";
}

TEST_F(LogFallback, AnUnwritableLogSendsItsEntriesToTheFallbackAndTellsTheCauseOnce)
{
    // A directory where the log file should be: opening it fails.
    fs::create_directory(LogPath("Verdanta_Blocked"));
    // Opening a directory as the log file fails, which starts the fallback.
    Logger logger("Verdanta_Blocked", tessel::kLogFileSizeLimit, 4);
    const std::string told = StandardErrorOf([&] {
        logger.Log(1, "first");
        logger.Log(3, "second\nline");
    });

    const fs::path fallback = FallbackPath("Verdanta_Blocked");
    const std::string notice = "VerdantaTessel: cannot write the log file " + logger.Path() + ": ";
    EXPECT_THAT(told, StartsWith(notice));
    EXPECT_THAT(told, EndsWith("; entries go to " + fallback.string() + "\n"));
    // Exactly one newline, at the end: the cause is told on one line, and only once for both
    // entries.
    EXPECT_EQ(told.find('\n'), told.size() - 1) << "one line: " << told;

    const std::vector<Entry> entries = ParseEntries(ReadFile(fallback));
    // There are three entries in the fallback file: the notice, logged as an Error, and then the
    // two entries that were written.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, "Error");
    // The notice is also the fallback file's first entry, with the same text apart from the final
    // newline.
    EXPECT_EQ(entries[0].message + "\n", told);
    EXPECT_EQ(entries[1].level, "Error");
    EXPECT_EQ(entries[1].message, "first");
    EXPECT_EQ(entries[2].level, "Information");
    // A newline inside a message is written as backslash and n. This keeps a message from holding
    // the blank line that ParseEntries treats as the end of an entry.
    EXPECT_EQ(entries[2].message, "second\\nline");
    EXPECT_TRUE(fs::is_directory(LogPath("Verdanta_Blocked")));
#ifndef _WIN32
    // The fallback folder is made for its owner alone (mode 0700).
    EXPECT_EQ(fs::status(FallbackFolder()).permissions(), fs::perms::owner_all);
#endif

    // Once the log can be written again its entries go there, silently.
    fs::remove(LogPath("Verdanta_Blocked"));
    // Once the directory is gone, the next entry lands in the real log file without a notice, and
    // the fallback keeps its three entries.
    EXPECT_EQ(StandardErrorOf([&] { logger.Log(3, "third"); }), "");
    const std::vector<Entry> own = ParseEntries(ReadFile(LogPath("Verdanta_Blocked")));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].message, "third");
    EXPECT_EQ(ParseEntries(ReadFile(fallback)).size(), 3u);
}

TEST_F(LogFallback, WritersOnSeveralThreadsShareTheFallbackAndTellTheCauseOnce)
{
    constexpr int kThreads = 4;
    constexpr int kEntries = 200;
    fs::create_directory(LogPath("Verdanta_Busy"));
    // Two Logger objects for one prefix, each used by two threads, still share one notice and one
    // fallback file.
    Logger first("Verdanta_Busy", tessel::kLogFileSizeLimit, 4);
    Logger second("Verdanta_Busy", tessel::kLogFileSizeLimit, 4);
    const std::string told = StandardErrorOf([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEntries; ++i) {
                    (t % 2 == 0 ? first : second).Log(4, "thread " + std::to_string(t) + " entry " + std::to_string(i));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    });
    EXPECT_EQ(told.find('\n'), told.size() - 1) << "one line: " << told.substr(0, 400);
    const std::vector<Entry> entries = ParseEntries(ReadFile(FallbackPath("Verdanta_Busy")));
    // One notice plus 4 × 200 = 800 entries, none lost, and ParseEntries finds none torn.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(1 + kThreads * kEntries));
    EXPECT_EQ(entries[0].message + "\n", told);
    std::vector<int> next(kThreads, 0);
    for (std::size_t e = 1; e < entries.size(); ++e) {
        int thread = 0;
        int index = 0;
        ASSERT_EQ(std::sscanf(entries[e].message.c_str(), "thread %d entry %d", &thread, &index), 2);
        // Each thread's entries must show up in the order they were written: 0, 1, 2, and so on
        // for each thread, even when they are mixed with other threads' entries.
        EXPECT_EQ(index, next[static_cast<std::size_t>(thread)]++);
    }
}

TEST_F(LogFallback, TheDefaultLogFallsBackToo)
{
    // A directory is put where the default log file goes, so the default log has to fall back too.
    fs::create_directory(data_.DefaultLog());
    const std::string told =
        StandardErrorOf([] { tessel::LogToDefaultFile(1, "tessel2_connectionOpen: Operation failed.", "Verdanta"); });
    // LogToDefaultFile's prefix "Verdanta" gives the fallback file VerdantaTesselLog.log.
    EXPECT_THAT(told, HasSubstr("; entries go to " + FallbackPath("Verdanta").string() + "\n"));
    const std::vector<Entry> entries = ParseEntries(ReadFile(FallbackPath("Verdanta")));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].message, "tessel2_connectionOpen: Operation failed.");
}

#ifndef _WIN32

// When the fallback folder is not private, entries go to standard error. The notice gives the
// log's own failure and then, in parentheses, what is wrong with the fallback folder.
TEST_F(LogFallback, AFallbackFolderThatIsNotPrivateIsNotUsedAndEntriesGoToStandardError)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"open to others", [](const fs::path& folder) { ::mkdir(folder.c_str(), 0755); ::chmod(folder.c_str(), 0755); },
         " is open to other users"},
        {"a symbolic link to a private folder",
         [this](const fs::path& folder) {
             const fs::path elsewhere = temporary_.Path() / "elsewhere";
             ::mkdir(elsewhere.c_str(), 0700);
             fs::create_directory_symlink(elsewhere, folder);
         },
         " is not a directory"},
        {"a file", [](const fs::path& folder) { tessel::testing::WriteFile(folder, "x"); }, " is not a directory"},
        {"another user's",
         [](const fs::path& folder) {
             ::mkdir(folder.c_str(), 0700);
             // Giving the folder to another uid needs root; without root this case fails.
             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0) << "the test needs to run as root";
         },
         " belongs to another user"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round's folder, link or file is cleared before the next one is made.
        fs::remove_all(FallbackFolder());
        c.make(FallbackFolder());
        // Each round uses a new prefix, so each round has its own blocked log path.
        const std::string prefix = "Verdanta_Unsafe" + std::to_string(++round);
        fs::create_directory(LogPath(prefix));
        Logger logger(prefix, tessel::kLogFileSizeLimit, 4);
        const std::string told = StandardErrorOf([&] { logger.Log(1, "kept\r\nhere"); });
        const std::size_t lineEnd = told.find('\n');
        ASSERT_NE(lineEnd, std::string::npos) << told;
        // ": Is a directory" is the cause for the blocked log, since a directory stands at the
        // log's path.
        EXPECT_THAT(told.substr(0, lineEnd + 1),
                    EndsWith(": Is a directory; entries go to standard error (" + FallbackFolder().string() + c.problem +
                             ")\n"));
        // After the notice line, the rest of standard error holds the entry in the same format as
        // a log file.
        const std::vector<Entry> entries = ParseEntries(told.substr(lineEnd + 1));
        ASSERT_EQ(entries.size(), 1u);
        // Carriage return and line feed are both escaped.
        EXPECT_EQ(entries[0].message, "kept\\r\\nhere");
        EXPECT_FALSE(fs::exists(temporary_.Path() / "elsewhere" / (prefix + "TesselLog.log")));
    }
}

// A file that takes part of an entry and then refuses the rest (here the
// file-size limit of the process) sends the whole entry to the fallback.
TEST_F(LogFallback, AWriteThatFailsMidwaySendsTheEntryToTheFallback)
{
    const fs::path log = LogPath("Verdanta_Full");
    // The log already holds 4000 bytes, so under a 4096-byte limit only 96 more bytes can be
    // written.
    tessel::testing::WriteFile(log, std::string(4000, 'x'));
    const std::string message(600, 'm');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Logger logger("Verdanta_Full", tessel::kLogFileSizeLimit, 4);
        // The entry, with its 600-byte message, cannot fit in the 96 bytes left, so the write
        // stops partway.
        logger.Log(1, message);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have ended normally with status 0, not been killed by the signal.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Exactly 4096 bytes show that part of the entry was written before the limit was hit.
    EXPECT_EQ(fs::file_size(log), 4096u);
    const std::vector<Entry> entries = ParseEntries(ReadFile(FallbackPath("Verdanta_Full")));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_THAT(entries[0].message, HasSubstr(log.string() + ": File too large; entries go to "));
    // The whole message is in the fallback, not just the part the log refused.
    EXPECT_EQ(entries[1].message, message);
}

#endif

}  // namespace
