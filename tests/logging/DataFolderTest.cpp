// The data folder and the creation of directory trees.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "logging/DataFolder.h"
#include "platform/FileSystem.h"
#include "support/TestFolder.h"
#include "support/ScopedUmask.h"

namespace {

namespace fs = std::filesystem;
using tessel::DataFolder;
using tessel::MakeDirectoryTree;

// The helper's folder must not exist yet, so a directory found after the first call can only have
// been made by DataFolder(). The second call then returns the same path for a folder that is
// already there.
TEST(DataFolder, IsCreatedUnderProgramData)
{
    tessel::testing::TemporaryDataFolder data;
    ASSERT_FALSE(fs::exists(data.Folder()));
    EXPECT_EQ(DataFolder(), data.Folder().string());
    EXPECT_TRUE(fs::is_directory(data.Folder()));
    // A second call finds it.
    EXPECT_EQ(DataFolder(), data.Folder().string());
}

#ifndef _WIN32
// ScopedEnvironment sets PROGRAMDATA only for its own scope. An empty value makes
// MachineDataFolder() give /var/lib, and a non-empty value is returned as it stands. Only the
// folder's name is asked for here, so nothing is created.
TEST(DataFolder, WithoutProgramDataTheMachineFolderIsVarLib)
{
    // The machine folder alone: DataFolder() would create Kovane/Tessel in
    // the machine's own /var/lib.
    tessel::testing::ScopedEnvironment empty("PROGRAMDATA", "");
    EXPECT_EQ(tessel::platform::MachineDataFolder(), std::optional<std::string>("/var/lib"));
    // This second scope sets the variable again while the first one is still alive, so the later
    // value is the one that is read.
    tessel::testing::ScopedEnvironment named("PROGRAMDATA", "/srv/plant");
    EXPECT_EQ(tessel::platform::MachineDataFolder(), std::optional<std::string>("/srv/plant"));
}
#endif

TEST(MakeDirectoryTree, CreatesEveryMissingLevel)
{
    tessel::testing::TemporaryFolder root;
    // Three levels below the temporary root are missing, and each of them has to be made in turn.
    const fs::path deep = root.Path() / "Data" / "Plant" / "Logs";
    const std::string separator(1, tessel::platform::kPathSeparator);
    // A separator at the end must not count as an extra, empty level that fails to be made.
    EXPECT_TRUE(MakeDirectoryTree(deep.string() + separator));
    EXPECT_TRUE(fs::is_directory(deep));
    // Existing folders and the root succeed without creating anything.
    EXPECT_TRUE(MakeDirectoryTree(deep.string()));
    // The separator alone names the file-system root, which already exists.
    EXPECT_TRUE(MakeDirectoryTree(separator));
}

TEST(MakeDirectoryTree, FailsBelowAFileAndForOverlongPaths)
{
    tessel::testing::TemporaryFolder root;
    tessel::testing::WriteFile(root.Path() / "plain", "x");
    // A regular file stands where a directory level is needed, so the level below it cannot be
    // made.
    EXPECT_FALSE(MakeDirectoryTree((root.Path() / "plain" / "below").string()));
    // A single 5000-character name is longer than usual file systems allow, so creating it fails
    // and the function reports false.
    EXPECT_FALSE(MakeDirectoryTree((root.Path() / std::string(5000, 'a')).string()));
}

#ifndef _WIN32
using tessel::testing::ScopedUmask;

TEST(DataFolder, IsCreatedWritableByItsOwnerAloneWhateverTheUmask)
{
    tessel::testing::TemporaryDataFolder data;
    // With umask 0 a created directory would keep whatever mode was asked for. Expecting 0755
    // shows that DataFolder() sets the mode it wants for both levels it creates, and is not shaped
    // by the caller's umask.
    const ScopedUmask open(0);
    ASSERT_EQ(DataFolder(), data.Folder().string());
    for (const fs::path& created : {data.Folder(), data.Folder().parent_path()}) {
        EXPECT_EQ(fs::status(created).permissions(), static_cast<fs::perms>(0755)) << created;
    }
    // An empty string means the trust check found no problem with the folder it has just created.
    EXPECT_EQ(tessel::DataFolderTrustProblem(data.Folder().string()), "");
}

// Who else could change the folder, or one above it: a table of folder
// trees below a fresh folder of this user's.
TEST(DataFolderTrustProblem, NamesTheFirstFolderThatOthersCanChange)
{
    // Cases that need chown to another user or group can only run as root; as any other user they
    // are skipped.
    const bool root = ::geteuid() == 0;
    constexpr gid_t kOtherGroup = 12345;
    constexpr uid_t kOtherUser = 12345;
    const std::string remedy = "; take their write permission away (chmod go-w) or set the sticky bit (chmod +t)";
    struct Case {
        const char* name;
        mode_t parentMode;
        mode_t folderMode;
        // With nullopt the id passed to chown is -1, which POSIX reads as "leave unchanged".
        std::optional<gid_t> folderGroup;
        std::optional<uid_t> folderOwner;
        // When this is false the folder is never made, so only its parent and the folders above it
        // can be blamed.
        bool folderExists;
        // Which folder is named, and why; empty when none is.
        const char* named;
        std::string why;
        bool needsRoot;
    };
    // Write access for a group counts as a problem only when the group is not the caller's
    // effective group. A sticky bit (01777) makes write access for all acceptable. A folder owned
    // by another user is flagged. A writable parent is named in place of the folder, even when the
    // folder does not exist yet.
    const std::vector<Case> cases = {
        {"OwnersAlone", 0755, 0700, std::nullopt, std::nullopt, true, "", "", false},
        {"ReadableByAll", 0755, 0755, std::nullopt, std::nullopt, true, "", "", false},
        {"WritableByAll", 0755, 0777, std::nullopt, std::nullopt, true, "folder",
         " can be written by every user (mode 0777, no sticky bit)" + remedy, false},
        {"WritableByAllButSticky", 0755, 01777, std::nullopt, std::nullopt, true, "", "", false},
        {"WritableByOwnGroup", 0755, 0775, ::getegid(), std::nullopt, true, "", "", false},
        {"WritableByAnotherGroup", 0755, 0775, kOtherGroup, std::nullopt, true, "folder",
         " can be written by the members of group 12345 (mode 0775, no sticky bit)" + remedy, true},
        {"ReadableByAnotherGroup", 0755, 0755, kOtherGroup, std::nullopt, true, "", "", true},
        {"AnotherUsers", 0755, 0700, std::nullopt, kOtherUser, true, "folder",
         " belongs to user 12345, neither root nor the user who runs the adapter (" + std::to_string(::geteuid()) +
             "); give it to one of them (chown)",
         true},
        {"BelowAFolderWritableByAll", 0777, 0755, std::nullopt, std::nullopt, true, "parent",
         " can be written by every user (mode 0777, no sticky bit)" + remedy, false},
        {"NotYetMade", 0755, 0, std::nullopt, std::nullopt, false, "", "", false},
        {"NotYetMadeBelowAFolderWritableByAll", 0777, 0, std::nullopt, std::nullopt, false, "parent",
         " can be written by every user (mode 0777, no sticky bit)" + remedy, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.needsRoot && !root) {
            continue;
        }
        tessel::testing::TemporaryFolder top;
        const fs::path parent = top.Path() / "parent";
        const fs::path folder = parent / "folder";
        fs::create_directory(parent);
        if (entry.folderExists) {
            fs::create_directory(folder);
            // Passing -1 for both ids leaves owner and group as they are, so this call also
            // succeeds for the cases that run without root.
            ASSERT_EQ(::chown(folder.c_str(), entry.folderOwner.value_or(static_cast<uid_t>(-1)),
                              entry.folderGroup.value_or(static_cast<gid_t>(-1))),
                      0);
            // Modes are set explicitly after creation so the umask does not decide them. For
            // example, 0777 yields the "every user" message.
            fs::permissions(folder, static_cast<fs::perms>(entry.folderMode));
        }
        // The folder is made first and the parent's mode is applied last, so creating the folder
        // never depends on the parent's mode under test.
        fs::permissions(parent, static_cast<fs::perms>(entry.parentMode));
        const std::string named = std::string(entry.named) == "folder"   ? folder.string()
                                  : std::string(entry.named) == "parent" ? parent.string()
                                                                         : std::string();
        // For WritableByAll the result is "The data folder F is not safe for configuration and log
        // files: F can be written by every user (mode 0777, no sticky bit); take their write
        // permission away ... (chmod +t)." Here F is the folder's path.
        const std::string expected =
            named.empty() ? std::string()
                          : "The data folder " + folder.string() + " is not safe for configuration and log files: " +
                                named + entry.why + ".";
        EXPECT_EQ(tessel::DataFolderTrustProblem(folder.string()), expected);
        // The same folder named with a separator at its end.
        EXPECT_EQ(tessel::DataFolderTrustProblem(folder.string() + "/").empty(), expected.empty());
    }
}

// A link on the way is followed to the folder it leads to, and that folder
// and its parents are judged as well as the link's own.
TEST(DataFolderTrustProblem, JudgesTheFolderThatALinkLeadsTo)
{
    tessel::testing::TemporaryFolder top;
    const fs::path open = top.Path() / "open";
    const fs::path target = open / "target";
    // The tree is top/open/target; open is the folder whose mode is under test.
    fs::create_directories(target);
    fs::permissions(open, static_cast<fs::perms>(0777));
    const fs::path link = top.Path() / "link";
    // The link sits beside open and leads into it, so a check that walked only the link's own
    // parents would not see open.
    fs::create_directory_symlink(target, link);

    // Kovane/Tessel below the link do not exist yet. The link is still resolved, and open, a
    // parent of its target, is judged.
    const std::string problem = tessel::DataFolderTrustProblem((link / "Kovane" / "Tessel").string());
    // The name reported is the resolved folder open, not the link's path.
    EXPECT_NE(problem.find(": " + open.string() + " can be written by every user (mode 0777"), std::string::npos)
        << problem;

    fs::permissions(open, static_cast<fs::perms>(0755));
    // Once open is no longer writable by all, the same linked path passes.
    EXPECT_EQ(tessel::DataFolderTrustProblem((link / "Kovane" / "Tessel").string()), "");
}
#endif

}  // namespace
