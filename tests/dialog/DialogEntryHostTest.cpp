// tessel2_updateConfiguration and the dialog process without a display:
// argument checks, refused names, the message of a process that has no
// display, a launcher that is missing, and the launcher's own checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "DialogHostSupport.h"

namespace tessel {
namespace {

using testing::DialogHostTest;
using testing::ReadFile;
using testing::ScopedEnvironment;

constexpr char kNoDisplay[] =
    "UpdateVerdantaConfiguration: The configuration dialog cannot be shown: no display is available (neither DISPLAY "
    "nor WAYLAND_DISPLAY is set).";

class DialogEntryHostTest : public DialogHostTest {
protected:
    ScopedEnvironment noDisplay_{"DISPLAY", ""};
    ScopedEnvironment noWaylandDisplay_{"WAYLAND_DISPLAY", ""};
};

TEST_F(DialogEntryHostTest, RefusedArgumentsStartNoProcessAndStoreNothing)
{
    constexpr tessel2_string kUntouched = 0xDEADu;
    tessel2_string result = kUntouched;
    EXPECT_EQ(updateConfiguration(nullptr, &result), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(updateConfiguration("Line4", nullptr), TESSEL2_INVALID_ARGUMENT);

    const std::vector<std::string> refused = {"a/b",  "..\\up", "tab\there", "line\nbreak", "del\x7f",
                                              "a:b",  "NUL.txt", "Line4.",    "com1",        std::string(300, 'x'),
                                              std::string(1000, 'x')};
    for (const std::string& name : refused) {
        EXPECT_EQ(updateConfiguration(name.c_str(), &result), TESSEL2_INVALID_ARGUMENT) << name.substr(0, 20);
    }
    EXPECT_EQ(result, kUntouched);
    // A dialog process would have left at least its log behind.
    EXPECT_FALSE(std::filesystem::exists(data_.Root() / "Kovane"));
}

TEST_F(DialogEntryHostTest, WithoutADisplayTheProcessSaysSoAndTheCallStillReturnsTheName)
{
    // Texts that a shell would split or run arrive as one argument: the log
    // of exactly that connection name gets the message.
    const std::vector<std::string> names = {"Line4", "", "Line 4; touch pwned $(id)", "-h", "ünï"};
    for (const std::string& name : names) {
        tessel2_string result = 0;
        ASSERT_EQ(updateConfiguration(name.c_str(), &result), TESSEL2_OK) << name;
        EXPECT_EQ(TextOf(result), name);
        EXPECT_EQ(stringFree(result), TESSEL2_OK);

        EXPECT_NE(ReadFile(LogPath(name)).find(kNoDisplay), std::string::npos) << name;
        // The display is checked before the configuration is touched.
        EXPECT_FALSE(std::filesystem::exists(ConfigPath(name))) << name;
    }
    // The dialog process ended normally each time: nothing in the default log.
    EXPECT_FALSE(std::filesystem::exists(data_.DefaultLog())) << ReadFile(data_.DefaultLog());
    EXPECT_FALSE(HostMapsGtk());
}

TEST_F(DialogEntryHostTest, AMissingLauncherIsLoggedAndTheCallStillReturnsTheName)
{
    // A copy of the library in a folder without the launcher beside it.
    testing::TemporaryFolder folder;
    const std::filesystem::path copy = folder.Path() / "libverdanta_tessel.so";
    std::filesystem::copy_file(TESSEL_LIBRARY_PATH, copy);
    const testing::HostLibrary lonely(copy.string());
    const auto update = TESSEL2_EXPORT(lonely, tessel2_updateConfiguration);
    const auto free = TESSEL2_EXPORT(lonely, tessel2_stringFree);

    tessel2_string result = 0;
    ASSERT_EQ(update("Line4", &result), TESSEL2_OK);
    EXPECT_NE(result, 0u);
    EXPECT_EQ(free(result), TESSEL2_OK);
    EXPECT_NE(ReadFile(data_.DefaultLog())
                  .find("tessel2_updateConfiguration: The configuration dialog process could not be started: cannot "
                        "start " +
                        (folder.Path() / "tessel-dialog-runner").string()),
              std::string::npos)
        << ReadFile(data_.DefaultLog());
    EXPECT_FALSE(std::filesystem::exists(LogPath("Line4")));
}

TEST_F(DialogEntryHostTest, TheLauncherChecksItsArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        int code;
    };
    const std::string library = TESSEL_LIBRARY_PATH;
    const Case cases[] = {
        {{library, "UpdateVerdantaConfiguration"}, 2},
        {{library, "UpdateVerdantaConfiguration", "Line4", "extra"}, 2},
        {{"/nonexistent/libverdanta_tessel.so", "UpdateVerdantaConfiguration", "Line4"}, 3},
        {{library, "NoSuchEntry", "Line4"}, 3},
        {{library, "UpdateVerdantaConfiguration", "Line4"}, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(platform::RunProcessAndWait(TESSEL_DIALOG_LAUNCHER_PATH, c.arguments, error), c.code)
            << c.arguments.size() << " arguments, " << c.arguments[1];
    }
    EXPECT_NE(ReadFile(LogPath("Line4")).find(kNoDisplay), std::string::npos);
}

}  // namespace
}  // namespace tessel
