// Log entries, levels, size-limited rotation, and writers that share a file.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include "LogEntries.h"
#include "logging/Logger.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using tessel::testing::Entry;
using tessel::testing::ParseEntries;
using tessel::Logger;
using tessel::LogToDefaultFile;
using tessel::testing::ReadFile;
using tessel::testing::TemporaryDataFolder;
using tessel::testing::WriteFile;

constexpr char kBanner[] =
    "-------------------------------------\n"
    "Log file size above the limit. Old log file copied to backup file (.bak). New log file started.\n"
    "-------------------------------------\n\n";

// The id the system gives the calling thread, asked for independently of
// the adapter's own platform layer.
unsigned long OperatingSystemThreadId()
{
#ifdef _WIN32
    return ::GetCurrentThreadId();
#else
    return static_cast<unsigned long>(::syscall(SYS_gettid));
#endif
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(data_.Folder()); }

    TemporaryDataFolder data_;
    fs::path LogPath(const std::string& prefix) const { return data_.Folder() / (prefix + "TesselLog.log"); }
};

TEST_F(LoggerTest, AnEntryIsHeaderMessageAndEmptyLine)
{
    Logger logger("Verdanta_Line4", tessel::kLogFileSizeLimit, 4);
    EXPECT_EQ(fs::path(logger.Path()), LogPath("Verdanta_Line4"));
    logger.Log(3, "OpenDBConnection: Connected.\nsecond line");
    logger.Log(4, "");

    const std::string text = ReadFile(LogPath("Verdanta_Line4"));
    const std::regex whole(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d\] \[TID:(\d+)\] \[Information\]\n)"
                           R"(OpenDBConnection: Connected\.\\nsecond line\n\n)"
                           R"(\[[^\]]+\] \[TID:\d+\] \[Debug\]\n\n\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, whole)) << text;
    EXPECT_EQ(std::stoul(match[1]), OperatingSystemThreadId());
}

TEST_F(LoggerTest, LevelsAboveTheThresholdAreDroppedAndUnknownLevelsAreCritical)
{
    Logger logger("Verdanta_Levels", tessel::kLogFileSizeLimit, 4);
    for (int level = -1; level <= 5; ++level) {
        logger.Log(level, "level " + std::to_string(level));
    }
    const std::vector<Entry> entries = ParseEntries(ReadFile(LogPath("Verdanta_Levels")));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Critical", "level -1"}, {"Critical", "level 0"},    {"Error", "level 1"},
        {"Warning", "level 2"},   {"Information", "level 3"}, {"Debug", "level 4"},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].level, expected[i].first);
        EXPECT_EQ(entries[i].message, expected[i].second);
    }
    EXPECT_STREQ(tessel::LogLevelName(100), "Critical");
    EXPECT_STREQ(tessel::LogLevelName(-7), "Critical");

    Logger quiet("Verdanta_Quiet", tessel::kLogFileSizeLimit, 1);
    quiet.Log(2, "dropped");
    quiet.Log(1, "kept");
    const std::vector<Entry> quietEntries = ParseEntries(ReadFile(LogPath("Verdanta_Quiet")));
    ASSERT_EQ(quietEntries.size(), 1u);
    EXPECT_EQ(quietEntries[0].message, "kept");
}

TEST_F(LoggerTest, AFileOfExactlyTheLimitIsNotRotated)
{
    const fs::path path = LogPath("Verdanta_Exact");
    const std::string old(static_cast<std::size_t>(tessel::kLogFileSizeLimit), 'x');
    WriteFile(path, old);
    Logger logger("Verdanta_Exact", tessel::kLogFileSizeLimit, 4);
    logger.Log(1, "appended");

    EXPECT_FALSE(fs::exists(path.string() + ".bak"));
    const std::string text = ReadFile(path);
    ASSERT_GT(text.size(), old.size());
    EXPECT_EQ(text.compare(0, old.size(), old), 0);
    const std::vector<Entry> entries = ParseEntries(text.substr(old.size()));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "appended");
}

TEST_F(LoggerTest, AFileOneByteOverTheLimitMovesToBakAndTheNewFileStartsWithTheBanner)
{
    const fs::path path = LogPath("Verdanta_Over");
    const fs::path backup = path.string() + ".bak";
    const std::string old = std::string(static_cast<std::size_t>(tessel::kLogFileSizeLimit), 'y') + "z";
    WriteFile(path, old);
    WriteFile(backup, "an older generation");

    Logger logger("Verdanta_Over", tessel::kLogFileSizeLimit, 4);
    logger.Log(1, "first after rotation");
    logger.Log(1, "second");

    EXPECT_EQ(ReadFile(backup), old);
    const std::string text = ReadFile(path);
    ASSERT_EQ(text.compare(0, sizeof kBanner - 1, kBanner), 0) << text.substr(0, 200);
    const std::vector<Entry> entries = ParseEntries(text.substr(sizeof kBanner - 1));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "first after rotation");
    EXPECT_EQ(entries[1].message, "second");
}

TEST_F(LoggerTest, TheLoggerRotatesItsOwnFileWhenItGrowsOverTheLimit)
{
    // Each entry takes about 235 bytes: the first two fit under 400 when they
    // are tested, the third finds the file over the limit.
    const fs::path path = LogPath("Verdanta_Grow");
    Logger logger("Verdanta_Grow", 400, 4);
    logger.Log(1, std::string(180, 'a'));
    logger.Log(1, std::string(180, 'b'));
    logger.Log(1, "c");
    const std::vector<Entry> old = ParseEntries(ReadFile(path.string() + ".bak"));
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[1].message, std::string(180, 'b'));
    const std::string text = ReadFile(path);
    ASSERT_EQ(text.compare(0, sizeof kBanner - 1, kBanner), 0);
    const std::vector<Entry> current = ParseEntries(text.substr(sizeof kBanner - 1));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].message, "c");
}

TEST_F(LoggerTest, AFileDeletedOrMovedAsideBySomeoneElseIsCreatedAgain)
{
    const fs::path path = LogPath("Verdanta_Gone");
    Logger logger("Verdanta_Gone", tessel::kLogFileSizeLimit, 4);
    logger.Log(3, "one");
#ifndef _WIN32
    // On Windows a file deleted while open keeps its name until the last
    // handle closes (and Wine does not report the pending delete), so only
    // POSIX systems see it gone. The logger looks at its file at least once
    // a second.
    fs::remove(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
#endif
    logger.Log(3, "two");
    std::vector<Entry> entries = ParseEntries(ReadFile(path));
#ifdef _WIN32
    ASSERT_EQ(entries.size(), 2u);
    entries.erase(entries.begin());
#endif
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "two");

    // A file moved aside under the limit is noticed within a second.
    const fs::path aside = data_.Folder() / "moved.log";
    fs::rename(path, aside);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    logger.Log(3, "three");
    entries = ParseEntries(ReadFile(path));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "three");
#ifdef _WIN32
    // "one" and "two": nothing was deleted above.
    EXPECT_EQ(ParseEntries(ReadFile(aside)).size(), 2u);
#else
    EXPECT_EQ(ParseEntries(ReadFile(aside)).size(), 1u);
#endif
}

TEST_F(LoggerTest, AnotherWriterRotatingTheFileIsFollowed)
{
    // Two loggers on one file (two connections of the same name): when one
    // rotates, the other continues in the new file, not in the backup.
    const fs::path path = LogPath("Verdanta_Shared");
    Logger first("Verdanta_Shared", 300, 4);
    Logger second("Verdanta_Shared", 300, 4);
    first.Log(1, std::string(300, 'a'));
    second.Log(1, "from second, rotating");
    first.Log(1, "from first, after");

    const std::vector<Entry> backup = ParseEntries(ReadFile(path.string() + ".bak"));
    ASSERT_EQ(backup.size(), 1u);
    EXPECT_EQ(backup[0].message, std::string(300, 'a'));
    const std::string text = ReadFile(path);
    ASSERT_EQ(text.compare(0, sizeof kBanner - 1, kBanner), 0);
    const std::vector<Entry> current = ParseEntries(text.substr(sizeof kBanner - 1));
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[0].message, "from second, rotating");
    EXPECT_EQ(current[1].message, "from first, after");
}

// An entry costs no look at the file: its size is what the last look found
// plus what this process appended since. Two loggers of one file taking
// turns count each other's entries, so the entry that finds the file over
// the limit rotates it, as if every entry had asked the file system.
TEST_F(LoggerTest, WritersTakingTurnsRotateAtTheEntryThatFindsTheFileOverTheLimit)
{
    // Entries of about 260 bytes: three fit under 1000, four do not.
    const fs::path path = LogPath("Verdanta_Turns");
    Logger first("Verdanta_Turns", 1000, 4);
    Logger second("Verdanta_Turns", 1000, 4);
    for (const char letter : std::string("abcde")) {
        Logger& logger = letter == 'b' || letter == 'd' ? second : first;
        logger.Log(1, std::string(200, letter));
    }
    std::vector<std::string> old;
    for (const Entry& entry : ParseEntries(ReadFile(path.string() + ".bak"))) {
        old.push_back(entry.message.substr(0, 1));
    }
    EXPECT_THAT(old, ::testing::ElementsAre("a", "b", "c", "d"));
    const std::string text = ReadFile(path);
    ASSERT_EQ(text.compare(0, sizeof kBanner - 1, kBanner), 0) << text.substr(0, 100);
    const std::vector<Entry> current = ParseEntries(text.substr(sizeof kBanner - 1));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].message, std::string(200, 'e'));
}

// What another process appends is seen at the next look at the file, which
// comes at least once a second.
TEST_F(LoggerTest, AnotherProcessGrowingTheFileOverTheLimitIsSeenWithinASecond)
{
    const fs::path path = LogPath("Verdanta_Outside");
    Logger logger("Verdanta_Outside", 500, 4);
    logger.Log(1, "one");
    {
        std::ofstream outside(path, std::ios::binary | std::ios::app);
        outside << std::string(600, 'x');
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    logger.Log(1, "two");
    const std::string backup = ReadFile(path.string() + ".bak");
    ASSERT_GE(backup.size(), 600u);
    EXPECT_EQ(backup.substr(backup.size() - 600), std::string(600, 'x'));
    const std::string text = ReadFile(path);
    ASSERT_EQ(text.compare(0, sizeof kBanner - 1, kBanner), 0) << text.substr(0, 100);
    const std::vector<Entry> current = ParseEntries(text.substr(sizeof kBanner - 1));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].message, "two");
}

TEST_F(LoggerTest, ConcurrentEntriesAreNeverTorn)
{
    constexpr int kThreads = 6;
    constexpr int kEntriesPerThread = 400;
    Logger first("Verdanta_Busy", tessel::kLogFileSizeLimit, 4);
    Logger second("Verdanta_Busy", tessel::kLogFileSizeLimit, 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Logger& logger = t % 2 == 0 ? first : second;
            for (int i = 0; i < kEntriesPerThread; ++i) {
                logger.Log(4, "thread " + std::to_string(t) + " entry " + std::to_string(i) + "\n" +
                                  std::string(static_cast<std::size_t>(1 + i % 97), 'x'));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<Entry> entries = ParseEntries(ReadFile(LogPath("Verdanta_Busy")));
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kThreads * kEntriesPerThread));
    std::vector<int> next(kThreads, 0);
    for (const Entry& entry : entries) {
        int thread = 0;
        int index = 0;
        ASSERT_EQ(std::sscanf(entry.message.c_str(), "thread %d entry %d", &thread, &index), 2) << entry.message;
        // Each thread's entries appear in its own order.
        EXPECT_EQ(index, next[static_cast<std::size_t>(thread)]++);
        // The line break inside the message is written as the two characters \n.
        EXPECT_EQ(entry.message.size(), entry.message.find("\\n") + 3 + static_cast<std::size_t>(index % 97));
    }
}


// Hosts log from threads that end soon after, while other threads go on
// allocating. Whatever the logger keeps per thread must be let go cleanly at
// thread exit: a thread-local string destroyed after its storage was freed
// (as MinGW's emulated thread-local storage can order it) frees whatever
// another thread has put there since, and corrupts the heap of the process.
TEST_F(LoggerTest, ThreadsThatLogAndEndLeaveTheProcessWhole)
{
    constexpr int kWaves = 200;
    constexpr int kThreadsPerWave = 8;
    Logger logger("Verdanta_Brief", tessel::kLogFileSizeLimit, 4);

    // Small blocks taken, filled and checked all the time, so that memory a
    // thread lets go is soon someone else's.
    std::atomic<bool> done{false};
    std::atomic<long> damaged{0};
    std::thread churn([&] {
        while (!done.load()) {
            std::vector<std::string> blocks;
            for (std::size_t size = 16; size < 48; ++size) {
                blocks.emplace_back(size, static_cast<char>('A' + size % 26));
            }
            for (const std::string& block : blocks) {
                if (block.find_first_not_of(block.front()) != std::string::npos) {
                    damaged.fetch_add(1);
                }
            }
        }
    });
    for (int wave = 0; wave < kWaves; ++wave) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreadsPerWave; ++t) {
            threads.emplace_back([&logger, wave, t] {
                logger.Log(4, "wave " + std::to_string(wave) + " thread " + std::to_string(t));
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    done.store(true);
    churn.join();
    EXPECT_EQ(damaged.load(), 0);

    std::vector<std::string> messages;
    for (const Entry& entry : ParseEntries(ReadFile(LogPath("Verdanta_Brief")))) {
        messages.push_back(entry.message);
    }
    std::vector<std::string> expected;
    for (int wave = 0; wave < kWaves; ++wave) {
        for (int t = 0; t < kThreadsPerWave; ++t) {
            expected.push_back("wave " + std::to_string(wave) + " thread " + std::to_string(t));
        }
    }
    std::sort(messages.begin(), messages.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(messages, expected);
}

// Two writers of one file, each under its own lock, could both find it over
// the limit: the second rotation then deleted the backup that the first had
// just made. Each round starts with a file one byte over the limit and lets
// two threads write at once; exactly one rotation may happen, so the backup
// must be the old file, whole, and the new file must hold every entry.
TEST_F(LoggerTest, WritersOfOneFileCrossingTheLimitTogetherRotateItOnce)
{
    constexpr std::int64_t kLimit = tessel::kLogFileSizeLimit;
    constexpr int kRounds = 100;
    constexpr int kEntriesPerWriter = 3;
    const std::string older = "older entries\n";

    // Another spelling of the data folder: a link to it, or on Windows the
    // same folder in capitals.
#ifdef _WIN32
    std::string otherRoot = data_.Root().string();
    for (char& c : otherRoot) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
#else
    const fs::path link = data_.Root().parent_path() / (data_.Root().filename().string() + "-link");
    fs::create_directory_symlink(data_.Root(), link);
    const std::string otherRoot = link.string();
    struct LinkRemover {
        fs::path path;
        ~LinkRemover() { fs::remove(path); }
    } removeLink{link};
#endif

    enum class Second { Logger, DefaultLog, LoggerOfOtherSpelling };
    for (const Second second : {Second::Logger, Second::DefaultLog, Second::LoggerOfOtherSpelling}) {
        SCOPED_TRACE(static_cast<int>(second));
        for (int round = 0; round < kRounds; ++round) {
            const std::string prefix = "Verdanta_Race" + std::to_string(round);
            const fs::path path = LogPath(prefix);
            WriteFile(path, older);
            fs::resize_file(path, static_cast<std::uintmax_t>(kLimit) + 1);  // sparse: cheap to make

            Logger first(prefix, kLimit, 4);
            std::optional<Logger> secondLogger;
            if (second == Second::Logger) {
                secondLogger.emplace(prefix, kLimit, 4);
            } else if (second == Second::LoggerOfOtherSpelling) {
                tessel::testing::ScopedEnvironment spelling(tessel::testing::kMachineFolderVariable, otherRoot);
                secondLogger.emplace(prefix, kLimit, 4);
                ASSERT_NE(secondLogger->Path(), first.Path());
            }
            std::atomic<int> waiting{2};
            auto write = [&](int writer) {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {
                }
                for (int i = 0; i < kEntriesPerWriter; ++i) {
                    const std::string message = "writer " + std::to_string(writer) + " entry " + std::to_string(i);
                    if (writer == 0) {
                        first.Log(4, message);
                    } else if (secondLogger) {
                        secondLogger->Log(4, message);
                    } else {
                        LogToDefaultFile(4, message, prefix);
                    }
                }
            };
            std::thread other(write, 1);
            write(0);
            other.join();

            std::ifstream backup(path.string() + ".bak", std::ios::binary);
            std::string head(older.size(), '\0');
            backup.read(head.data(), static_cast<std::streamsize>(head.size()));
            ASSERT_EQ(head, older) << "round " << round << ": the backup is not the old file";
            ASSERT_EQ(fs::file_size(path.string() + ".bak"), static_cast<std::uintmax_t>(kLimit) + 1);
            const std::string text = ReadFile(path);
            ASSERT_EQ(text.compare(0, sizeof kBanner - 1, kBanner), 0) << "round " << round << ":\n" << text;
            std::vector<std::string> messages;
            for (const Entry& entry : ParseEntries(text.substr(sizeof kBanner - 1))) {
                messages.push_back(entry.message);
            }
            std::sort(messages.begin(), messages.end());
            std::vector<std::string> expected;
            for (int writer = 0; writer < 2; ++writer) {
                for (int i = 0; i < kEntriesPerWriter; ++i) {
                    expected.push_back("writer " + std::to_string(writer) + " entry " + std::to_string(i));
                }
            }
            ASSERT_EQ(messages, expected) << "round " << round;
            // Each round has a log of its own; the files go with the folder.
            // (On Windows a file that a writer still holds cannot be removed.)
            std::error_code ignored;
            fs::remove(path.string() + ".bak", ignored);
        }
    }
}

TEST_F(LoggerTest, TheDefaultLogFollowsTheDataFolder)
{
    LogToDefaultFile(1, "tessel2_connectionOpen: Operation failed with unknown error.", "Verdanta");
    std::vector<Entry> entries = ParseEntries(ReadFile(data_.DefaultLog()));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, "Error");
    EXPECT_EQ(entries[0].message, "tessel2_connectionOpen: Operation failed with unknown error.");

    TemporaryDataFolder other;
    LogToDefaultFile(3, "elsewhere", "Verdanta");
    entries = ParseEntries(ReadFile(other.DefaultLog()));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "elsewhere");
    EXPECT_EQ(ParseEntries(ReadFile(data_.DefaultLog())).size(), 1u);
}

}  // namespace

namespace {

TEST(LogFileOnDisk, LinesEndAsTheTextStreamsOfThePlatformWriteThem)
{
    TemporaryDataFolder data;
    fs::create_directories(data.Folder());
    Logger logger("Verdanta_Lines", tessel::kLogFileSizeLimit, 4);
    logger.Log(3, "first\nsecond");
    const std::string raw = tessel::testing::ReadRawFile(logger.Path());
    // The message's own line break is escaped; the entry's are real.
#ifdef _WIN32
    // Text mode: every line feed reaches the disk as CR LF, none bare.
    const std::string expectedEnding = "first\\nsecond\r\n\r\n";
    for (std::size_t at = raw.find('\n'); at != std::string::npos; at = raw.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && raw[at - 1] == '\r') << "bare line feed at byte " << at;
    }
#else
    const std::string expectedEnding = "first\\nsecond\n\n";
#endif
    ASSERT_GE(raw.size(), expectedEnding.size());
    EXPECT_EQ(raw.substr(raw.size() - expectedEnding.size()), expectedEnding);
}

TEST(LogFileOnDisk, ADataFolderWithNonAsciiCharactersIsUsedAsNamed)
{
    // The machine folder itself carries the characters; UTF-8 in the
    // adapter, UTF-16 in the file calls on Windows.
    tessel::testing::TemporaryFolder root;
    const fs::path machine = root.Path() / fs::u8path("Z\xc3\xbcrich-\xe6\x97\xa5\xe6\x9c\xac");
    fs::create_directory(machine);
#ifdef _WIN32
    // The narrow environment calls speak the ANSI code page; set it wide.
    struct WideVariable {
        explicit WideVariable(const std::wstring& value) { ::_wputenv_s(L"TESSEL_PROGRAMDATA", value.c_str()); }
        ~WideVariable() { ::_wputenv_s(L"TESSEL_PROGRAMDATA", L"C:\\ProgramData"); }
    } folder(machine.wstring());
#else
    tessel::testing::ScopedEnvironment folder(tessel::testing::kMachineFolderVariable, machine.u8string());
#endif
    LogToDefaultFile(1, "tessel2_connectionOpen: Operation failed.", "Verdanta");
    const fs::path log = machine / "Kovane" / "Tessel" / "VerdantaTesselLog.log";
    ASSERT_TRUE(fs::exists(log));
    const std::vector<Entry> entries = ParseEntries(ReadFile(log));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "tessel2_connectionOpen: Operation failed.");
}

}  // namespace
