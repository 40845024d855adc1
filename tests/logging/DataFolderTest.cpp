// The data folder and the creation of directory trees.

#include <gtest/gtest.h>

#include <filesystem>

#include "logging/DataFolder.h"
#include "platform/FileSystem.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using tessel::DataFolder;
using tessel::MakeDirectoryTree;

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
TEST(DataFolder, WithoutProgramDataTheMachineFolderIsVarLib)
{
    // The machine folder alone: DataFolder() would create Kovane/Tessel in
    // the machine's own /var/lib.
    tessel::testing::ScopedEnvironment empty("PROGRAMDATA", "");
    EXPECT_EQ(tessel::platform::MachineDataFolder(), std::optional<std::string>("/var/lib"));
    tessel::testing::ScopedEnvironment named("PROGRAMDATA", "/srv/plant");
    EXPECT_EQ(tessel::platform::MachineDataFolder(), std::optional<std::string>("/srv/plant"));
}
#endif

TEST(MakeDirectoryTree, CreatesEveryMissingLevel)
{
    tessel::testing::TemporaryFolder root;
    const fs::path deep = root.Path() / "Data" / "Plant" / "Logs";
    const std::string separator(1, tessel::platform::kPathSeparator);
    EXPECT_TRUE(MakeDirectoryTree(deep.string() + separator));
    EXPECT_TRUE(fs::is_directory(deep));
    // Existing folders and the root succeed without creating anything.
    EXPECT_TRUE(MakeDirectoryTree(deep.string()));
    EXPECT_TRUE(MakeDirectoryTree(separator));
}

TEST(MakeDirectoryTree, FailsBelowAFileAndForOverlongPaths)
{
    tessel::testing::TemporaryFolder root;
    tessel::testing::WriteFile(root.Path() / "plain", "x");
    EXPECT_FALSE(MakeDirectoryTree((root.Path() / "plain" / "below").string()));
    EXPECT_FALSE(MakeDirectoryTree((root.Path() / std::string(5000, 'a')).string()));
}

}  // namespace
