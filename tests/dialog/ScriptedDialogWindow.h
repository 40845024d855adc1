#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "configuration/ConfigurationDialogWindow.h"
#include "support/TestFolder.h"

namespace tessel::testing {

// A dialog window without a display: RunModal records the fields the dialog
// opened with, lets a script play the user, and returns what the script
// returns. Message boxes are recorded with the configuration file's content
// at the moment they appear.
class ScriptedDialogWindow : public ConfigurationDialogWindow {
public:
    struct Fields {
        std::string dataSource;
        std::string userName;
        std::string password;
    };
    struct Box {
        std::string text;
        std::string fileWhenShown;
    };

    ScriptedDialogWindow(std::filesystem::path file, std::function<bool(ConfigurationDialogState&)> script)
        : file_(std::move(file)), script_(std::move(script))
    {
    }

    bool RunModal(ConfigurationDialogState& state) override
    {
        opened.push_back(Fields{state.DataSource(), state.UserName(), state.Password()});
        return script_(state);
    }
    void ShowInformation(const std::string& text) override { information.push_back(Box{text, FileNow()}); }
    void ShowError(const std::string& text) override { errors.push_back(Box{text, FileNow()}); }

    std::vector<Fields> opened;
    std::vector<Box> information;
    std::vector<Box> errors;

private:
    std::string FileNow() const { return std::filesystem::is_regular_file(file_) ? ReadFile(file_) : std::string(); }

    std::filesystem::path file_;
    std::function<bool(ConfigurationDialogState&)> script_;
};

}  // namespace tessel::testing
