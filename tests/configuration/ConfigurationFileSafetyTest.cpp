// Who may read the configuration file and what it may be swapped for: the
// modes a save leaves, links and other users' files in its place, and
// reasons that name the file. POSIX only: on Windows the access control
// lists decide.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Exception.h"
#include "configuration/Configuration.h"
#include "ConfigurationTestSupport.h"
#include "support/ScopedUmask.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using testing::ConfigurationFileTest;
using testing::ReadFile;
using testing::ReadRawFile;
using testing::TemporaryFolder;
using testing::WriteFile;

// A user and group that no file of the machine belongs to.
constexpr uid_t kOtherUser = 12345;
constexpr gid_t kOtherGroup = 12345;

constexpr char kLinkRefused[] = "it is a symbolic link, which is not followed for a file that holds credentials";

std::string ExceptionMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& failure) {
        return failure.Message();
    }
    return "(nothing thrown)";
}

struct stat StatusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

mode_t ModeOf(const fs::path& path) { return StatusOf(path).st_mode & 07777; }

using tessel::testing::ScopedUmask;

bool RunningAsRoot() { return ::geteuid() == 0; }

// Runs `work` in a child process as kOtherUser and returns what it returned.
// Root passes over permission bits, so what another user meets can only be
// shown as another user.
std::string AsOtherUser(const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "(no pipe)";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result = "(could not become the other user)";
        if (::setgroups(0, nullptr) == 0 && ::setgid(kOtherGroup) == 0 && ::setuid(kOtherUser) == 0) {
            result = work();
        }
        const ssize_t written = ::write(channel[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    ssize_t count = 0;
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

std::string LoadOutcome(const std::string& connection) {
    try {
        const Configuration configuration(connection);
        return "loaded DSN " + configuration.DSN();
    } catch (const Exception& failure) {
        return failure.Message();
    }
}

class ConfigurationFileSafetyTest : public ConfigurationFileTest {
protected:
    // A configuration file as the adapter writes it, with the given DSN.
    void CreateConfiguration(const std::string& connection, const std::string& dsn) {
        Configuration configuration(connection);
        configuration.SetDSN(dsn);
        configuration.Save();
    }

    std::string OpenFailure(const std::string& connection, const std::string& reason) const {
        return "The configuration file could not be loaded. Failed to open file: " + reason +
               " (file: " + ConfigPath(connection).string() + ")";
    }
    std::string SaveFailure(const std::string& connection, const std::string& reason) const {
        return "Failed to save configuration to " + ConfigPath(connection).string() + ": " + reason;
    }
};

TEST_F(ConfigurationFileSafetyTest, ASavedFileIsNeverWiderThanItsOwnerAndGroup) {
    struct Case {
        const char* name;
        mode_t umask;
        std::optional<mode_t> existing;  // none: the save creates the file
        mode_t expected;
    };
    const std::vector<Case> cases = {
        {"NewUsualUmask", 022, std::nullopt, 0600},
        {"NewStrictUmask", 077, std::nullopt, 0600},
        {"NewOpenUmask", 0, std::nullopt, 0600},
        {"GroupReadStays", 022, 0640, 0640},
        {"GroupWriteStays", 0, 0660, 0660},
        {"EveryoneLosesAccess", 0, 0666, 0660},
        {"OthersOnlyLoseAccess", 0, 0604, 0600},
        {"ExecuteBitsGo", 022, 0755, 0640},
        {"ReadOnlyStaysReadOnly", 022, 0400, 0400},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const fs::path path = ConfigPath(entry.name);
        if (entry.existing) {
            CreateConfiguration(entry.name, "Before");
            fs::permissions(path, static_cast<fs::perms>(*entry.existing));
        }
        const ScopedUmask mask(entry.umask);
        Configuration configuration(entry.name);
        if (!entry.existing) {
            // The default document that the construction wrote.
            EXPECT_EQ(ModeOf(path), entry.expected);
        }
        configuration.SetUserName("operator");
        configuration.SetPassword("pa55word");
        configuration.Save();
        EXPECT_EQ(ModeOf(path), entry.expected);
        EXPECT_EQ(Configuration(entry.name).Password(), "pa55word");
    }
}

TEST_F(ConfigurationFileSafetyTest, TheGroupKeepsItsBitsOnlyWhenTheFileKeepsTheGroup) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "giving files to another group needs root";
    }
    // Root may give the new file the old one's group.
    CreateConfiguration("Shared", "Before");
    ASSERT_EQ(::chown(ConfigPath("Shared").c_str(), static_cast<uid_t>(-1), kOtherGroup), 0);
    fs::permissions(ConfigPath("Shared"), static_cast<fs::perms>(0640));
    {
        Configuration configuration("Shared");
        configuration.SetDSN("After");
        configuration.Save();
    }
    EXPECT_EQ(StatusOf(ConfigPath("Shared")).st_gid, kOtherGroup);
    EXPECT_EQ(ModeOf(ConfigPath("Shared")), 0640u);

    // Another user who is no member of root's group cannot, so that group
    // loses its read access rather than the user's own group gaining it.
    CreateConfiguration("Theirs", "Before");
    ASSERT_EQ(::chown(ConfigPath("Theirs").c_str(), kOtherUser, 0), 0);
    fs::permissions(data_.Root(), static_cast<fs::perms>(0755));
    ASSERT_EQ(::chown(data_.Folder().c_str(), kOtherUser, kOtherGroup), 0);
    fs::permissions(ConfigPath("Theirs"), static_cast<fs::perms>(0640));
    const std::string outcome = AsOtherUser([] {
        try {
            Configuration configuration("Theirs");
            configuration.SetDSN("After");
            configuration.Save();
            return std::string("saved");
        } catch (const Exception& failure) {
            return failure.Message();
        }
    });
    EXPECT_EQ(outcome, "saved");
    const struct stat saved = StatusOf(ConfigPath("Theirs"));
    EXPECT_EQ(saved.st_uid, kOtherUser);
    EXPECT_EQ(saved.st_gid, kOtherGroup);
    EXPECT_EQ(saved.st_mode & 07777, 0600u);
    EXPECT_NE(ReadFile(ConfigPath("Theirs")).find("\"After\""), std::string::npos);
}

// A link in the configuration file's place is neither read nor written
// through, wherever it points, and what it points at stays as it was.
TEST_F(ConfigurationFileSafetyTest, ALinkInTheFilesPlaceIsRefused) {
    const TemporaryFolder elsewhere;
    const fs::path valid = elsewhere.Path() / "valid.xml";
    const fs::path open = elsewhere.Path() / "open.txt";
    const fs::path missing = elsewhere.Path() / "missing.xml";
    CreateConfiguration("Template", "Linked");
    fs::copy_file(ConfigPath("Template"), valid);
    WriteFile(open, "someone else's file\n");
    fs::permissions(open, static_cast<fs::perms>(0666));

    struct Case {
        const char* name;
        fs::path target;
    };
    for (const Case& entry : {Case{"ToAValidFile", valid}, Case{"ToAnOpenFile", open},
                              Case{"ToNothing", missing}, Case{"ToAFolder", elsewhere.Path()}}) {
        SCOPED_TRACE(entry.name);
        fs::create_symlink(entry.target, ConfigPath(entry.name));
        EXPECT_EQ(LoadOutcome(entry.name), OpenFailure(entry.name, kLinkRefused));
        EXPECT_TRUE(fs::is_symlink(ConfigPath(entry.name)));
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(ReadFile(valid), ReadFile(ConfigPath("Template")));
    EXPECT_EQ(ReadFile(open), "someone else's file\n");

    // A link put in place after the file was read stops the save.
    Configuration configuration("Swapped");
    fs::remove(ConfigPath("Swapped"));
    fs::create_symlink(open, ConfigPath("Swapped"));
    configuration.SetUserName("operator");
    configuration.SetPassword("pa55word");
    EXPECT_EQ(ExceptionMessage([&] { configuration.Save(); }), SaveFailure("Swapped", kLinkRefused));
    EXPECT_TRUE(fs::is_symlink(ConfigPath("Swapped")));
    EXPECT_EQ(ReadFile(open), "someone else's file\n");
    EXPECT_EQ(ModeOf(open), 0666u);
}

TEST_F(ConfigurationFileSafetyTest, AnotherUsersFileIsRefusedButRootsIsRead) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const std::string refused =
        "it belongs to user 12345, but a file that holds credentials must belong to root or to the user who runs "
        "the adapter (0)";
    CreateConfiguration("Foreign", "Theirs");
    ASSERT_EQ(::chown(ConfigPath("Foreign").c_str(), kOtherUser, kOtherGroup), 0);
    const std::string before = ReadRawFile(ConfigPath("Foreign"));
    EXPECT_EQ(LoadOutcome("Foreign"), OpenFailure("Foreign", refused));

    // Nor is a file replaced that became another user's after it was read.
    CreateConfiguration("Handed", "Mine");
    Configuration configuration("Handed");
    const std::string handedBefore = ReadRawFile(ConfigPath("Handed"));
    ASSERT_EQ(::chown(ConfigPath("Handed").c_str(), kOtherUser, kOtherGroup), 0);
    EXPECT_EQ(ExceptionMessage([&] { configuration.Save(); }), SaveFailure("Handed", refused));
    EXPECT_EQ(StatusOf(ConfigPath("Handed")).st_uid, kOtherUser);
    EXPECT_EQ(ReadRawFile(ConfigPath("Handed")), handedBefore);
    EXPECT_EQ(ReadRawFile(ConfigPath("Foreign")), before);

    // Another user reads a file of root's that it may read.
    fs::permissions(data_.Root(), static_cast<fs::perms>(0755));
    CreateConfiguration("Rooted", "RootsSource");
    fs::permissions(ConfigPath("Rooted"), static_cast<fs::perms>(0644));
    EXPECT_EQ(AsOtherUser([] { return LoadOutcome("Rooted"); }), "loaded DSN RootsSource");
}

// What cannot be read is named with the system's reason.
TEST_F(ConfigurationFileSafetyTest, AReadFailureNamesTheFileAndTheReason) {
    fs::create_directories(ConfigPath("Folder"));
    EXPECT_EQ(LoadOutcome("Folder"), OpenFailure("Folder", std::strerror(EISDIR)));

    // A pipe must not hang the open, waiting for a writer.
    fs::create_directories(data_.Folder());
    ASSERT_EQ(::mkfifo(ConfigPath("Pipe").c_str(), 0600), 0);
    EXPECT_EQ(LoadOutcome("Pipe"), OpenFailure("Pipe", "it is not a regular file"));

    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the unreadable file is shown to another user, which needs root";
    }
    fs::permissions(data_.Root(), static_cast<fs::perms>(0755));
    CreateConfiguration("Locked", "Hidden");
    ASSERT_EQ(ModeOf(ConfigPath("Locked")), 0600u);
    EXPECT_EQ(AsOtherUser([] { return LoadOutcome("Locked"); }), OpenFailure("Locked", std::strerror(EACCES)));
}

TEST_F(ConfigurationFileSafetyTest, AFolderThatOthersCanChangeIsRefused) {
    CreateConfiguration("Line4", "Before");
    const std::string before = ReadRawFile(ConfigPath("Line4"));
    Configuration configuration("Line4");
    fs::permissions(data_.Folder(), static_cast<fs::perms>(0777));

    const std::string folder = data_.Folder().string();
    const std::string problem = "The data folder " + folder + " is not safe for configuration and log files: " +
                                folder +
                                " can be written by every user (mode 0777, no sticky bit); take their write "
                                "permission away (chmod go-w) or set the sticky bit (chmod +t).";
    EXPECT_EQ(LoadOutcome("Line4"), problem);
    EXPECT_EQ(LoadOutcome("Fresh"), problem);
    EXPECT_FALSE(fs::exists(ConfigPath("Fresh")));

    configuration.SetDSN("After");
    EXPECT_EQ(ExceptionMessage([&] { configuration.Save(); }),
              "Failed to save configuration to " + ConfigPath("Line4").string() + ": " + problem);
    EXPECT_EQ(ReadRawFile(ConfigPath("Line4")), before);

    // With the sticky bit others can no longer move or remove our files.
    fs::permissions(data_.Folder(), static_cast<fs::perms>(01777));
    EXPECT_EQ(LoadOutcome("Line4"), "loaded DSN Before");
}

}  // namespace
}  // namespace tessel
