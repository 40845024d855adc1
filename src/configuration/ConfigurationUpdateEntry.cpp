/*
 * Runs the configuration update in the dialog process. It checks the connection text and reports a
 * missing or bad one, then opens the dialog window and hands the text and window to
 * UpdateConfiguration. Until the text is known to be valid, reports go to the default log file;
 * after that they go to the connection's own log.
 */
#include "configuration/ConfigurationUpdateEntry.h"

#include <iostream>
#include <memory>
#include <string>

#include "configuration/Configuration.h"
#include "configuration/ConfigurationDialogWindow.h"
#include "configuration/ConnectionText.h"
#include "configuration/OpenDialogWindow.h"
#include "configuration/RunConfigurationDialog.h"
#include "logging/DataFolder.h"
#include "logging/Logger.h"

namespace tessel {

namespace {

constexpr char kCannotShow[] = "UpdateVerdantaConfiguration: The configuration dialog cannot be shown: ";

}  // namespace

void RunConfigurationUpdateEntry(const char* commandLine) noexcept
{
    try {
        // A null command line becomes the empty text, which the checks may pass, so the null case
        // is also tested on its own below and gets its own message.
        const std::string connectionText = commandLine != nullptr ? commandLine : "";
        const ConnectionTextProblem problem = FindConnectionTextProblem(connectionText, DataFolderPath());
        if (commandLine == nullptr || problem != ConnectionTextProblem::None) {
            const std::string line = std::string(kCannotShow) +
                                     (commandLine == nullptr ? std::string("the connection name is missing.")
                                                             : ConnectionTextProblemText(problem));
            std::cerr << line << std::endl;
            // The text is not yet fit to be part of a file name, so the line goes to the default
            // log file rather than the connection's.
            LogToDefaultFile(LogLevel::Error, line, "Verdanta");
            return;
        }
        std::string reason;
        const std::unique_ptr<ConfigurationDialogWindow> window = OpenDialogWindow(reason);
        if (!window) {
            const std::string line = kCannotShow + reason;
            std::cerr << line << std::endl;
            // The text has passed the checks, so it can now name the connection's log file; a
            // Logger is built just for this one line.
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
