// The dialog process as the adapter starts it: the command it builds, the
// length rule, the process start and wait, and the library finding itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "configuration/DialogProcess.h"
#include "platform/ModulePath.h"
#include "platform/Process.h"

namespace tessel {
namespace {

constexpr char kLibrary[] = "/opt/verdanta tessel/lib/libverdanta_tessel.so";

TEST(DialogCommandTest, TheLauncherBesideTheLibraryGetsTheTextAsOneArgument)
{
    // Texts a shell would split, expand or run; none may change the command.
    const std::vector<std::string> texts = {
        "Line4", "", "Line 4", "a;touch x", "$(id)", "`id`", "'\"quoted\"'", "-h", "--help", "a|b&c>d<e", "*?[x]",
        "ünïcödé"};
    for (const std::string& text : texts) {
        const DialogCommand command = MakeDialogCommand(kLibrary, text);
        EXPECT_EQ(command.program, "/opt/verdanta tessel/lib/tessel-dialog-runner");
        EXPECT_EQ(command.arguments, (std::vector<std::string>{kLibrary, "UpdateVerdantaConfiguration", text}));
    }
}

TEST(DialogCommandTest, TheWholeLineMustFitIn1023Characters)
{
    const std::size_t fixed = std::string(kLibrary).size() - std::string("libverdanta_tessel.so").size() +
                              std::string("tessel-dialog-runner").size() + 1 + std::string(kLibrary).size() + 1 +
                              std::string("UpdateVerdantaConfiguration").size() + 1;
    const DialogCommand fits = MakeDialogCommand(kLibrary, std::string(1023 - fixed, 'x'));
    EXPECT_EQ(fits.Length(), 1023u);
    EXPECT_TRUE(FitsCommandLine(fits));
    const DialogCommand tooLong = MakeDialogCommand(kLibrary, std::string(1024 - fixed, 'x'));
    EXPECT_EQ(tooLong.Length(), 1024u);
    EXPECT_FALSE(FitsCommandLine(tooLong));
}

TEST(DialogCommandTest, AnUnknownLibraryPathGivesNoProgram)
{
    // Never a bare launcher name, which would be looked for in the current folder.
    EXPECT_EQ(MakeDialogCommand("", "Line4").program, "");
}

TEST(ProcessTest, ArgumentsArriveUnchangedAndTheExitCodeComesBack)
{
    // The shell here is the program under test's stand-in: it only compares
    // its positional arguments and never evaluates them.
    const std::vector<std::string> arguments = {"-c", R"(test "$#" = 3 && test "$1" = 'a b;$(id)' && test "$2" = "" && test "$3" = '*' || exit 7)",
                                                "sh", "a b;$(id)", "", "*"};
    std::string error;
    EXPECT_EQ(platform::RunProcessAndWait("/bin/sh", arguments, error), 0) << error;

    const std::vector<std::string> other = {"-c", R"(test "$1" = 'a b' || exit 7)", "sh", "a", "b"};
    EXPECT_EQ(platform::RunProcessAndWait("/bin/sh", other, error), 7);
    EXPECT_EQ(platform::RunProcessAndWait("/bin/sh", {"-c", "kill -TERM $$"}, error), 128 + 15);
}

TEST(ProcessTest, AProgramThatCannotStartIsReportedNotRun)
{
    std::string error;
    EXPECT_EQ(platform::RunProcessAndWait("/nonexistent/tessel-dialog-runner", {}, error), std::nullopt);
    EXPECT_NE(error.find("/nonexistent/tessel-dialog-runner"), std::string::npos) << error;
    // No search in PATH: a bare name is not found as "sh".
    EXPECT_EQ(platform::RunProcessAndWait("sh", {"-c", "exit 0"}, error), std::nullopt);
}

TEST(ModulePathTest, FindsTheFileOfTheModuleHoldingTheCode)
{
    // Linked statically into this test, the code belongs to the executable.
    const std::string path = platform::ThisModulePath();
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(platform::SiblingPath(path, "x"), std::filesystem::path(path).parent_path().string() + "/x");
}

}  // namespace
}  // namespace tessel
