// Saving through a temporary file beside the target: who may read the
// temporary file, the mode the saved file ends with, and the removal of
// temporary files that crashed saves left behind.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/ReplacementFile.h"
#include "support/TestFolder.h"
#include "support/ScopedUmask.h"

namespace tessel {
namespace {

using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;

// Exercises platform::ReplacementFile, which opens a temporary file beside the target and exposes
// it through Stream(); on Commit the written text ends up under the target's name. Temporary names
// follow target.pid.counter.tmp. The first test plants such files and checks that after a save the
// files of an ended process, and old ones of a running process, are gone. Young files, a held
// file, other targets' files and names off that pattern stay. On POSIX the second test checks
// modes: 0600 for the temporary file, the target's own mode after Commit, and 0600 for a new
// target.
std::set<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string CurrentProcessId()
{
#ifdef _WIN32
    return std::to_string(::GetCurrentProcessId());
#else
    return std::to_string(::getpid());
#endif
}

// The id of a process that has ended.
std::string EndedProcessId()
{
#ifdef _WIN32
    // Windows hands out multiples of four far below this.
    return "4294967290";
#else
    // The child exits at once and waitpid reaps it, so the returned id belongs to no running
    // process unless the system hands it out again.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child);
#endif
}

// Holds a file as a save in progress holds its temporary file.
class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& path)
    {
#ifdef _WIN32
        // Opened as the save opens it: without delete sharing.
        stream_ = std::fopen(path.string().c_str(), "ab");
#else
        // A held file is one opened read-write with an exclusive non-blocking flock; held_ is true
        // only when both steps succeed.
        descriptor_ = ::open(path.c_str(), O_RDWR);
        held_ = descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
#endif
    }
    // Closing the descriptor also releases the flock, so the file counts as held only while this
    // object lives.
    ~HeldFile()
    {
#ifdef _WIN32
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
#else
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
#endif
    }
    // Copying is deleted so that only one object closes the handle.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Held() const
    {
#ifdef _WIN32
        return stream_ != nullptr;
#else
        return held_;
#endif
    }

private:
#ifdef _WIN32
    std::FILE* stream_ = nullptr;
#else
    int descriptor_ = -1;
    bool held_ = false;
#endif
};

TEST(ReplacementFileTest, ANewSaveRemovesStaleTemporaryFilesOfItsOwnTargetOnly)
{
    const TemporaryFolder folder;
    const std::filesystem::path target = folder.Path() / "Verdanta_Line4Configuration.xml";
    WriteFile(target, "old");
    const std::string name = target.filename().string();
    const std::string ended = EndedProcessId();
    const std::string running = CurrentProcessId();

    // Counter 0 of an ended process: stale, and expected to be removed.
    const std::string writerEnded = name + "." + ended + ".0.tmp";
    const std::string oldOfARunningProcess = name + "." + running + ".7.tmp";
    // Same running process with counter 8 and a fresh modification time, so it is kept.
    const std::string youngOfARunningProcess = name + "." + running + ".8.tmp";
    // Carries an ended process's id, yet it is kept because HeldFile locks it throughout the save.
    const std::string heldByASave = name + "." + ended + ".9.tmp";
    // Each entry differs from a stale name in one way: another target, a .bak suffix, no counter,
    // a non-numeric pid, or text after .tmp.
    const std::set<std::string> notStale = {youngOfARunningProcess,
                                            heldByASave,
                                            "Verdanta_Line5Configuration.xml." + ended + ".0.tmp",
                                            "Verdanta_Line4Configuration.xml.bak",
                                            name + "." + ended + ".tmp",
                                            name + ".x" + ended + ".0.tmp",
                                            name + "." + ended + ".0.tmp.keep"};
    WriteFile(folder.Path() / writerEnded, "enciphered credentials");
    WriteFile(folder.Path() / oldOfARunningProcess, "enciphered credentials");
    // Backdated eleven minutes so that the running process's file counts as old.
    std::filesystem::last_write_time(folder.Path() / oldOfARunningProcess,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(11));
    for (const std::string& kept : notStale) {
        WriteFile(folder.Path() / kept, "x");
    }
    // Kept alive across the whole save below.
    const HeldFile held(folder.Path() / heldByASave);
    ASSERT_TRUE(held.Held());

    platform::ReplacementFile replacement(target.string());
    ASSERT_NE(replacement.Stream(), nullptr);
    std::fputs("new", replacement.Stream());
    ASSERT_TRUE(replacement.Commit());

    // Only writerEnded and oldOfARunningProcess are missing from the expected set.
    std::set<std::string> expected = notStale;
    expected.insert(name);
    EXPECT_EQ(NamesIn(folder.Path()), expected);
    EXPECT_EQ(ReadFile(target), "new");
}

#ifndef _WIN32
using tessel::testing::ScopedUmask;

mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // Keeps the permission bits along with setuid, setgid and sticky, and drops the file type
    // bits.
    return status.st_mode & 07777;
}

TEST(ReplacementFileTest, TheTemporaryFileIsTheOwnersAloneUntilItTakesTheTargetsMode)
{
    const TemporaryFolder folder;
    const std::filesystem::path target = folder.Path() / "settings.xml";
    WriteFile(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        // Even a process that lets everyone read what it creates.
        const ScopedUmask open(0);
        // Opened while the umask is 0, so the 0600 checked below comes from the class itself.
        platform::ReplacementFile replacement(target.string());
        ASSERT_NE(replacement.Stream(), nullptr);
        // With the target excluded, exactly one name remains: the temporary file.
        std::set<std::string> names = NamesIn(folder.Path());
        names.erase("settings.xml");
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(ModeOf(folder.Path() / *names.begin()), 0600u);
        std::fputs("new", replacement.Stream());
        ASSERT_TRUE(replacement.Commit());
    }
    // After Commit the target keeps the 0640 it had before the save, not the temporary file's
    // 0600.
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(ReadFile(target), "new");

    // A file that did not exist stays the owner's alone, even under a umask
    // that would let everyone read a new file.
    const ScopedUmask usual(022);
    const std::filesystem::path fresh = folder.Path() / "fresh.xml";
    platform::ReplacementFile replacement(fresh.string());
    ASSERT_NE(replacement.Stream(), nullptr);
    ASSERT_TRUE(replacement.Commit());
    // With no earlier target to copy, the new file keeps 0600 rather than the 0644 the umask would
    // allow.
    EXPECT_EQ(ModeOf(fresh), 0600u);
}
#endif

}  // namespace
}  // namespace tessel
