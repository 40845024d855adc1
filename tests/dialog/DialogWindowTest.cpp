// The configuration dialog as a user sees it: a host calls
// tessel2_updateConfiguration, the dialog comes up on a private Xvfb display,
// and xdotool types and presses keys as a person would.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "configuration/Configuration.h"
#include "configuration/CredentialsKey.h"
#include "DialogHostSupport.h"
#include "VirtualDisplay.h"

namespace tessel {
namespace {

using testing::ReadFile;
using testing::ScopedEnvironment;
using testing::VirtualDisplay;
namespace xdo = testing::xdotool;

constexpr char kName[] = "Line4";
constexpr char kDialog[] = "Verdanta Configuration";
constexpr char kMessageBox[] = "Verdanta Tessel";

// One call of tessel2_updateConfiguration on a thread of its own, since it
// blocks until the dialog process ends. Should a test fail with the dialog
// still open, the display is stopped so that the dialog and the call end.
class DialogCall {
public:
    DialogCall(decltype(&tessel2_updateConfiguration) update, VirtualDisplay& display)
        : display_(display), call_(std::async(std::launch::async, [update, this] {
              return update(kName, &result_);
          }))
    {
    }
    ~DialogCall()
    {
        if (call_.valid() && call_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            display_.Stop();
        }
        if (call_.valid()) {
            call_.wait();
        }
    }
    DialogCall(const DialogCall&) = delete;
    DialogCall& operator=(const DialogCall&) = delete;

    // The call's status once it has returned.
    tessel2_status Status()
    {
        if (call_.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "tessel2_updateConfiguration did not return";
            display_.Stop();
        }
        return call_.get();
    }
    tessel2_string Result() const { return result_; }

private:
    VirtualDisplay& display_;
    tessel2_string result_ = 0;
    std::future<tessel2_status> call_;
};

class DialogWindowTest : public testing::DialogHostTest {
protected:
    void SetUp() override { std::filesystem::create_directories(data_.Folder()); }

    // Stores a configuration with this DSN and these credentials and returns
    // the file's text.
    std::string Store(const std::string& dsn, const std::string& userName, const std::string& password)
    {
        Configuration configuration(kName);
        configuration.SetDSN(dsn);
        configuration.SetUserName(userName);
        configuration.SetPassword(password);
        configuration.Save();
        return ReadFile(ConfigPath(kName));
    }

    // Waits for the dialog and gives it the keyboard; the data source field
    // has the focus when it opens.
    std::string OpenDialog()
    {
        const std::string window = xdo::WaitForWindow(kDialog);
        if (!window.empty()) {
            xdo::Focus(window);
        }
        return window;
    }

    // Replaces the text of the focused field.
    static void Retype(const std::string& text)
    {
        xdo::Keys({"ctrl+a", "BackSpace"});
        if (!text.empty()) {
            xdo::Type(text);
        }
    }

    // Confirms the message box; false when none came.
    static bool ConfirmMessageBox()
    {
        const std::string box = xdo::WaitForWindow(kMessageBox);
        if (box.empty()) {
            return false;
        }
        xdo::Focus(box);
        xdo::Keys({"Return"});
        return true;
    }

    // Ends a call: it returned 0 with the name, and the dialog process ended
    // cleanly (the adapter logs any other end to the default log).
    void ExpectCallEnded(DialogCall& call)
    {
        EXPECT_EQ(call.Status(), TESSEL2_OK);
        EXPECT_EQ(TextOf(call.Result()), kName);
        EXPECT_EQ(stringFree(call.Result()), TESSEL2_OK);
        EXPECT_FALSE(std::filesystem::exists(data_.DefaultLog())) << ReadFile(data_.DefaultLog());
        EXPECT_FALSE(HostMapsGtk());
    }

    ScopedEnvironment key_{kCredentialsKeyVariable, ""};
    VirtualDisplay display_;
    ScopedEnvironment displayName_{"DISPLAY", display_.Name()};
};

TEST_F(DialogWindowTest, OkSavesWhatWasTypedInTabOrder)
{
    Store("VerdantaTessel", "", "");
    DialogCall call(updateConfiguration, display_);
    ASSERT_NE(OpenDialog(), "");

    Retype("PlantDSN");
    xdo::Keys({"Tab"});
    Retype("operator");
    xdo::Keys({"Tab"});
    Retype("s3cret pw");
    xdo::Keys({"Return"});

    // The information box comes after the file was written.
    const std::string box = xdo::WaitForWindow(kMessageBox);
    ASSERT_NE(box, "");
    EXPECT_FALSE(xdo::WindowIsShown(kDialog));
    const std::string file = ReadFile(ConfigPath(kName));
    xdo::Focus(box);
    xdo::Keys({"Return"});
    ExpectCallEnded(call);

    EXPECT_EQ(ReadFile(ConfigPath(kName)), file);
    EXPECT_NE(file.find("<setting key=\"DSN\" value=\"PlantDSN\" />"), std::string::npos) << file;
    EXPECT_EQ(file.find("operator"), std::string::npos);
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    const Configuration saved(kName);
    EXPECT_EQ(saved.DSN(), "PlantDSN");
    EXPECT_EQ(saved.UserName(), "operator");
    EXPECT_EQ(saved.Password(), "s3cret pw");
}

TEST_F(DialogWindowTest, OkIsRefusedWhileTheDataSourceIsEmptyAndFollowsTyping)
{
    const std::string before = Store("PlantDSN", "operator", "s3cret");
    DialogCall call(updateConfiguration, display_);
    ASSERT_NE(OpenDialog(), "");

    Retype("");
    xdo::Keys({"Return"});
    // Had OK been taken, the dialog would close within a few frames.
    EXPECT_FALSE(xdo::WaitUntilGone(kDialog, std::chrono::milliseconds(700)));
    EXPECT_EQ(ReadFile(ConfigPath(kName)), before);
    EXPECT_FALSE(xdo::WindowIsShown(kMessageBox));

    // One character enables OK again.
    xdo::Type("Z");
    xdo::Keys({"Return"});
    ASSERT_TRUE(ConfirmMessageBox());
    ExpectCallEnded(call);
    const Configuration saved(kName);
    EXPECT_EQ(saved.DSN(), "Z");
    // The credential fields started from the file and were saved unchanged.
    EXPECT_EQ(saved.UserName(), "operator");
    EXPECT_EQ(saved.Password(), "s3cret");
}

TEST_F(DialogWindowTest, CancelAndClosingLeaveTheFileByteForByte)
{
    const std::string before = Store("PlantDSN", "operator", "s3cret");
    struct Case {
        const char* name;
        std::vector<std::string> keys;
    };
    // Tab order: data source, user name, password, OK, Cancel.
    const Case cases[] = {{"Cancel button", {"Tab", "Tab", "Tab", "Tab", "space"}}, {"Escape closes", {"Escape"}}};
    for (const Case& c : cases) {
        DialogCall call(updateConfiguration, display_);
        ASSERT_NE(OpenDialog(), "") << c.name;
        Retype("Other");
        xdo::Keys(c.keys);
        ExpectCallEnded(call);
        EXPECT_EQ(ReadFile(ConfigPath(kName)), before) << c.name;
        EXPECT_FALSE(xdo::WindowIsShown(kMessageBox)) << c.name;
    }
}

TEST_F(DialogWindowTest, UserNameAndPasswordKeep64Characters)
{
    Store("PlantDSN", "", "");
    const std::string seventy = "abcdefghij0123456789ABCDEFGHIJabcdefghij0123456789ABCDEFGHIJklmnopqrst";
    ASSERT_EQ(seventy.size(), 70u);
    DialogCall call(updateConfiguration, display_);
    ASSERT_NE(OpenDialog(), "");

    xdo::Keys({"Tab"});
    xdo::Type(seventy);
    xdo::Keys({"Tab"});
    xdo::Type(seventy);
    xdo::Keys({"Return"});
    ASSERT_TRUE(ConfirmMessageBox());
    ExpectCallEnded(call);

    const Configuration saved(kName);
    EXPECT_EQ(saved.UserName(), seventy.substr(0, 64));
    EXPECT_EQ(saved.Password(), seventy.substr(0, 64));
}

TEST_F(DialogWindowTest, LongStoredCredentialsStayWholeUntilEdited)
{
    // Longer than anyone can type in the dialog, as another tool may store
    // them; the password field is masked, so a cut would go unseen.
    const std::string userName = "plant\\" + std::string(74, 'u');
    const std::string password = std::string(69, 'p') + "!";
    Store("PlantDSN", userName, password);
    {
        DialogCall call(updateConfiguration, display_);
        ASSERT_NE(OpenDialog(), "");
        Retype("OtherDSN");
        xdo::Keys({"Return"});
        ASSERT_TRUE(ConfirmMessageBox());
        ExpectCallEnded(call);
        const Configuration saved(kName);
        EXPECT_EQ(saved.DSN(), "OtherDSN");
        EXPECT_EQ(saved.UserName(), userName);
        EXPECT_EQ(saved.Password(), password);
    }
    {
        // An edit makes the user name typed text, held to 64 characters.
        DialogCall call(updateConfiguration, display_);
        ASSERT_NE(OpenDialog(), "");
        xdo::Keys({"Tab", "End", "BackSpace"});
        xdo::Keys({"Return"});
        ASSERT_TRUE(ConfirmMessageBox());
        ExpectCallEnded(call);
        const Configuration saved(kName);
        EXPECT_EQ(saved.UserName(), userName.substr(0, 64));
        EXPECT_EQ(saved.Password(), password);
    }
}

TEST_F(DialogWindowTest, AFileThatCannotBeReadIsShownInTheErrorBox)
{
    testing::WriteFile(ConfigPath(kName), "<settings>");
    DialogCall call(updateConfiguration, display_);
    ASSERT_TRUE(ConfirmMessageBox());
    EXPECT_FALSE(xdo::WindowIsShown(kDialog));
    ExpectCallEnded(call);
    EXPECT_NE(ReadFile(LogPath(kName))
                  .find("UpdateVerdantaConfiguration: An error occurred accessing the configuration file:\\n\\n"
                        "The configuration file could not be loaded."),
              std::string::npos);
}

}  // namespace
}  // namespace tessel
