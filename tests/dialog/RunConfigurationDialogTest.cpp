// The dialog's work around its window: the fields it opens with, what OK
// stores and saves, what Cancel leaves alone, and how failures of the
// configuration file reach the error box. A scripted window plays the user.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "configuration/Configuration.h"
#include "configuration/HexText.h"
#include "configuration/RunConfigurationDialog.h"
#include "configuration/ConfigurationTestSupport.h"
#include "ScriptedDialogWindow.h"

namespace tessel {
namespace {

// The log keeps every entry on one line: the message box's line breaks are
// written as \n there.
std::string OnOneLine(std::string text) {
    // Each newline becomes the two characters "\n", so the next search starts two places on to
    // skip what was just written; for "a\n\nb" the first newline at 1 becomes "a\\n\nb", the
    // search resumes at 3, finds the second newline there, and the result is "a\\n\\nb".
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.replace(at, 1, "\\n");
    }
    return text;
}

using testing::ConfigurationFileTest;
using testing::MessagesAt;
using testing::ReadFile;
using testing::ScriptedDialogWindow;
using Fields = ScriptedDialogWindow::Fields;

constexpr char kName[] = "Line4";

// Plays a user who closes the dialog at once: RunModal returns false, so the tests see only what
// the dialog opened with and what it did before waiting on the user.
bool Cancel(ConfigurationDialogState&)
{
    return false;
}

// The fixture gives each test a configuration folder of its own, with ConfigPath, Log and
// WriteConfiguration reading and writing there.
class RunConfigurationDialogTest : public ConfigurationFileTest {
protected:
    // A configuration file holding the given DSN and credentials.
    void Store(const std::string& dsn, const std::string& userName, const std::string& password)
    {
        Configuration configuration(kName);
        configuration.SetDSN(dsn);
        configuration.SetUserName(userName);
        configuration.SetPassword(password);
        configuration.Save();
    }

    // The window gets the configuration path so that each message box records the file's bytes at
    // the moment it appears.
    ScriptedDialogWindow Window(std::function<bool(ConfigurationDialogState&)> script) const
    {
        return ScriptedDialogWindow(ConfigPath(kName), std::move(script));
    }
};

TEST_F(RunConfigurationDialogTest, FieldsStartFromTheConfigurationCredentialsOnlyWithAUserName)
{
    Store("PlantDSN", "operator", "s3cret");
    {
        Configuration configuration(kName);
        ScriptedDialogWindow window = Window(Cancel);
        RunConfigurationDialog(configuration, window);
        ASSERT_EQ(window.opened.size(), 1u);
        EXPECT_EQ(window.opened[0].dataSource, "PlantDSN");
        EXPECT_EQ(window.opened[0].userName, "operator");
        EXPECT_EQ(window.opened[0].password, "s3cret");
    }
    {
        // A password without a user name is not shown.
        Configuration configuration(kName);
        // Only the object in memory loses its user name, while the file still holds it; the empty
        // fields therefore show that the dialog opens from the Configuration passed in and hides a
        // password that has no user name.
        configuration.SetUserName("");
        ScriptedDialogWindow window = Window(Cancel);
        RunConfigurationDialog(configuration, window);
        ASSERT_EQ(window.opened.size(), 1u);
        EXPECT_EQ(window.opened[0].dataSource, "PlantDSN");
        EXPECT_EQ(window.opened[0].userName, "");
        EXPECT_EQ(window.opened[0].password, "");
    }
}

TEST_F(RunConfigurationDialogTest, OkSavesTheDsnInPlainTextAndTheCredentialsEnciphered)
{
    Store("VerdantaTessel", "", "");
    ScriptedDialogWindow window = Window([](ConfigurationDialogState& state) {
        state.SetDataSource("PlantDSN");
        state.SetUserName("operator");
        // The password holds a '|' and must still read back whole after enciphering.
        state.SetPassword("s3cret|pw");
        return true;
    });
    Configuration configuration(kName);

    RunConfigurationDialog(configuration, window);

    const std::string file = ReadFile(ConfigPath(kName));
    EXPECT_NE(file.find("<setting key=\"DSN\" value=\"PlantDSN\" />"), std::string::npos) << file;
    // Neither the plain credentials nor their plain hex form may appear, so the Credentials value
    // is more than hex text.
    for (const std::string& secret : {std::string("operator"), std::string("s3cret"), HexEncode("operator"),
                                      HexEncode("s3cret|pw")}) {
        EXPECT_EQ(file.find(secret), std::string::npos) << secret << " in\n" << file;
    }
    const Configuration reread(kName);
    EXPECT_EQ(reread.DSN(), "PlantDSN");
    EXPECT_EQ(reread.UserName(), "operator");
    EXPECT_EQ(reread.Password(), "s3cret|pw");

    // The box comes once, after the file was written.
    ASSERT_EQ(window.information.size(), 1u);
    EXPECT_EQ(window.information[0].text, kConfigurationCompletedText);
    // The box recorded the final file, so it appeared only after the save had finished.
    EXPECT_EQ(window.information[0].fileWhenShown, file);
    EXPECT_TRUE(window.errors.empty());
}

TEST_F(RunConfigurationDialogTest, OkAfterChangingOnlyTheDsnKeepsLongStoredCredentialsWhole)
{
    // Longer than the dialog lets anyone type, as another tool may store them.
    const std::string userName = "domain\\" + std::string(80, 'u');
    // Seventy 'p' plus a two-byte character make 71 characters, beyond the 64 the fields allow to
    // be typed.
    const std::string password = std::string(70, 'p') + "\xC3\xA4";
    Store("PlantDSN", userName, password);
    ScriptedDialogWindow window = Window([&](ConfigurationDialogState& state) {
        // The window reports the untouched fields as they are.
        state.SetUserName(state.UserName());
        state.SetPassword(state.Password());
        state.SetDataSource("OtherDSN");
        return true;
    });
    Configuration configuration(kName);

    RunConfigurationDialog(configuration, window);

    ASSERT_EQ(window.opened.size(), 1u);
    EXPECT_EQ(window.opened[0].userName, userName);
    EXPECT_EQ(window.opened[0].password, password);
    const Configuration reread(kName);
    EXPECT_EQ(reread.DSN(), "OtherDSN");
    EXPECT_EQ(reread.UserName(), userName);
    EXPECT_EQ(reread.Password(), password);
}

TEST_F(RunConfigurationDialogTest, OkWithEmptyCredentialsClearsTheStoredOnes)
{
    Store("PlantDSN", "operator", "s3cret");
    ScriptedDialogWindow window = Window([](ConfigurationDialogState& state) {
        state.SetUserName("");
        state.SetPassword("");
        return true;
    });
    Configuration configuration(kName);

    RunConfigurationDialog(configuration, window);

    // Clearing both fields stores an empty Credentials value and does not drop the setting.
    EXPECT_NE(ReadFile(ConfigPath(kName)).find("<setting key=\"Credentials\" value=\"\" />"), std::string::npos);
    const Configuration reread(kName);
    EXPECT_EQ(reread.DSN(), "PlantDSN");
    EXPECT_EQ(reread.UserName(), "");
}

TEST_F(RunConfigurationDialogTest, CancelOrOkWithoutDataSourceLeavesTheFileByteForByte)
{
    struct Case {
        const char* name;
        std::function<bool(ConfigurationDialogState&)> script;
    };
    const Case cases[] = {
        {"cancel after edits",
         [](ConfigurationDialogState& state) {
             state.SetDataSource("Other");
             state.SetUserName("someone");
             return false;
         }},
        // A window that let OK through without a data source saves nothing.
        {"ok with empty data source",
         [](ConfigurationDialogState& state) {
             state.SetDataSource("");
             state.SetUserName("someone");
             return true;
         }},
    };
    // The file is stored again for each case, so both compare against the same fresh bytes.
    for (const Case& c : cases) {
        Store("PlantDSN", "operator", "s3cret");
        const std::string before = ReadFile(ConfigPath(kName));
        Configuration configuration(kName);
        ScriptedDialogWindow window = Window(c.script);

        RunConfigurationDialog(configuration, window);

        EXPECT_EQ(ReadFile(ConfigPath(kName)), before) << c.name;
        EXPECT_TRUE(window.information.empty()) << c.name;
        EXPECT_TRUE(window.errors.empty()) << c.name;
        // The Configuration in memory is not changed either, not only the file.
        EXPECT_EQ(configuration.DSN(), "PlantDSN") << c.name;
    }
}

TEST_F(RunConfigurationDialogTest, UpdateCreatesAMissingFileThenOpensWithItsDefaults)
{
    ScriptedDialogWindow window = Window(Cancel);

    // With no file present, UpdateConfiguration writes the default one before the dialog opens;
    // Cancel then leaves exactly that default.
    UpdateConfiguration(kName, window);

    ASSERT_EQ(window.opened.size(), 1u);
    EXPECT_EQ(window.opened[0].dataSource, "VerdantaTessel");
    EXPECT_EQ(window.opened[0].userName, "");
    EXPECT_EQ(ReadFile(ConfigPath(kName)), testing::Fixture("default.xml"));
}

TEST_F(RunConfigurationDialogTest, UpdateShowsAFileThatCannotBeReadInTheErrorBox)
{
    // The setting element is never closed, so the file is not well-formed XML and loading it fails
    // before any dialog opens.
    WriteConfiguration(kName, "<settings><setting key=\"DSN\" value=\"x\"></settings>");
    ScriptedDialogWindow window = Window(Cancel);

    UpdateConfiguration(kName, window);

    EXPECT_TRUE(window.opened.empty());
    ASSERT_EQ(window.errors.size(), 1u);
    const std::string prefix = "An error occurred accessing the configuration file:\n\n"
                               "The configuration file could not be loaded. It is not a valid XML file. Row ";
    EXPECT_EQ(window.errors[0].text.substr(0, prefix.size()), prefix) << window.errors[0].text;
    EXPECT_NE(window.errors[0].text.find("(file: " + ConfigPath(kName).string() + ")"), std::string::npos);
    // The log receives the same text behind the caller's name, with its line breaks written as \n
    // by OnOneLine.
    EXPECT_EQ(MessagesAt(Log(kName), "Error").back(), "UpdateVerdantaConfiguration: " + OnOneLine(window.errors[0].text));
}

TEST_F(RunConfigurationDialogTest, ASaveFailureIsShownAndTheDialogOpensAgainWithTheTypedTexts)
{
    Store("PlantDSN", "", "");
    const std::filesystem::path path = ConfigPath(kName);
    // While the dialog is open the file's place is taken by a folder, so
    // the save on OK cannot write it. The dialog opens again with what was
    // typed; by then the place is free and OK saves it.
    int round = 0;
    // Round 1 puts a folder where the file belongs and accepts, so the save fails and the error
    // box appears; the dialog then opens again, and in round 2 the folder is removed so that the
    // second OK saves.
    ScriptedDialogWindow window = Window([&](ConfigurationDialogState& state) {
        ++round;
        if (round == 1) {
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
            state.SetDataSource("Other");
            state.SetUserName("operator");
            state.SetPassword("s3cret");
        }
        if (round == 2) {
            std::filesystem::remove(path);
        }
        return true;
    });

    UpdateConfiguration(kName, window);

    // Writing to a path that is a folder fails with EISDIR, and the message ends with that error's
    // standard text.
    const std::string failure = "An error occurred accessing the configuration file:\n\nFailed to save configuration to " +
                                path.string() + ": " + std::strerror(EISDIR);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].text, failure);
    EXPECT_EQ(MessagesAt(Log(kName), "Error").back(), "UpdateVerdantaConfiguration: " + OnOneLine(failure));
    // The second opening starts from the typed texts, not from the file, which still held the old
    // DSN.
    ASSERT_EQ(window.opened.size(), 2u);
    EXPECT_EQ(window.opened[1].dataSource, "Other");
    EXPECT_EQ(window.opened[1].userName, "operator");
    EXPECT_EQ(window.opened[1].password, "s3cret");
    ASSERT_EQ(window.information.size(), 1u);
    const Configuration reread(kName);
    EXPECT_EQ(reread.DSN(), "Other");
    EXPECT_EQ(reread.Password(), "s3cret");
}

TEST_F(RunConfigurationDialogTest, CancelAfterASaveFailureStoresNothing)
{
    Store("PlantDSN", "", "");
    const std::filesystem::path path = ConfigPath(kName);
    int round = 0;
    // Round 1 accepts while the folder blocks the save; the reopened dialog is then cancelled.
    ScriptedDialogWindow window = Window([&](ConfigurationDialogState& state) {
        if (++round == 1) {
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
            state.SetDataSource("Other");
            return true;
        }
        return false;
    });

    UpdateConfiguration(kName, window);

    // One error and no information box: Cancel after the failure tries no second save, so the
    // folder is left where the file belongs.
    EXPECT_EQ(window.opened.size(), 2u);
    EXPECT_EQ(window.errors.size(), 1u);
    EXPECT_TRUE(window.information.empty());
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace tessel
