#include "configuration/DialogCommandLine.h"

#include <optional>

#include <boost/format.hpp>

#include "configuration/DialogProcess.h"
#include "logging/Logger.h"
#include "platform/CommandLineProcess.h"

namespace tessel {

DialogCommandLine MakeDialogCommandLine(const std::string& libraryPath, const std::string& connectionText)
{
    DialogCommandLine command;
    command.application = platform::SystemProgramPath("rundll32.exe");
    command.text =
        (boost::format("rundll32.exe %s,UpdateVerdantaConfiguration %s") % libraryPath % connectionText).str();
    return command;
}

bool FitsCommandLine(const DialogCommandLine& command)
{
    return command.text.size() <= kMaxDialogCommandLength;
}

void RunDialogProcess(const DialogCommandLine& command) noexcept
{
    try {
        std::string error = "the system folder is unknown";
        const std::optional<int> code =
            command.application.empty() ? std::nullopt
                                        : platform::RunCommandLineAndWait(command.application, command.text, error);
        if (!code) {
            LogToDefaultFile(LogLevel::Error,
                             "tessel2_updateConfiguration: The configuration dialog process could not be started: " +
                                 error,
                             "Verdanta");
        } else if (*code != 0) {
            LogToDefaultFile(
                LogLevel::Error,
                (boost::format("tessel2_updateConfiguration: The configuration dialog process ended with code %1%.") %
                 *code)
                    .str(),
                "Verdanta");
        }
    } catch (...) {
        // Only the report was lost; the dialog itself has run or failed to.
    }
}

}  // namespace tessel
