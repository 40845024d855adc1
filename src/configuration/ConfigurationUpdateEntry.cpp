#include "configuration/ConfigurationUpdateEntry.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "configuration/Configuration.h"
#include "configuration/ConfigurationDialogWindow.h"
#include "configuration/ConnectionText.h"
#include "configuration/RunConfigurationDialog.h"
#include "logging/Logger.h"
#include "platform/DynamicLibrary.h"
#include "platform/ModulePath.h"

namespace tessel {

namespace {

constexpr char kCannotShow[] = "UpdateVerdantaConfiguration: The configuration dialog cannot be shown: ";

// Loads the window module and connects it to the display. The module stays
// loaded for the rest of the process, as a windowing toolkit must.
std::unique_ptr<ConfigurationDialogWindow> OpenDialogWindow(std::string& reason)
{
    const std::string library = platform::ThisModulePath();
    if (library.empty()) {
        reason = "the adapter library's own path is unknown";
        return nullptr;
    }
    const std::string modulePath = platform::SiblingPath(library, kDialogWindowModuleName);
    std::string error;
    std::optional<platform::DynamicLibrary> module = platform::DynamicLibrary::Load(modulePath, error);
    if (!module) {
        reason = "the window module could not be loaded: " + error;
        return nullptr;
    }
    const auto factory = reinterpret_cast<DialogWindowFactory>(module->Find(kDialogWindowFactoryName));
    if (factory == nullptr) {
        reason = modulePath + " is not the dialog's window module";
        return nullptr;
    }
    std::unique_ptr<ConfigurationDialogWindow> window;
    if (!factory(kDialogWindowInterfaceVersion, window, reason) || !window) {
        return nullptr;
    }
    return window;
}

}  // namespace

void RunConfigurationUpdateEntry(const char* commandLine) noexcept
{
    try {
        const std::string connectionText = commandLine != nullptr ? commandLine : "";
        if (commandLine == nullptr || !IsValidConnectionText(connectionText)) {
            const std::string line = std::string(kCannotShow) +
                                     "the connection name is missing or holds a path separator or a control "
                                     "character.";
            std::cerr << line << std::endl;
            LogToDefaultFile(LogLevel::Error, line, "Verdanta");
            return;
        }
        std::string reason;
        const std::unique_ptr<ConfigurationDialogWindow> window = OpenDialogWindow(reason);
        if (!window) {
            const std::string line = kCannotShow + reason;
            std::cerr << line << std::endl;
            Logger(kConfigurationFilePrefix + connectionText, kLogFileSizeLimit, LogLevel::Debug)
                .Log(LogLevel::Error, line);
            return;
        }
        UpdateConfiguration(connectionText, *window);
    } catch (...) {
        // Only an allocation can fail here; there is nothing left to report with.
    }
}

}  // namespace tessel
