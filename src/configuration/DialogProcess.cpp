#include "configuration/DialogProcess.h"

#include <boost/format.hpp>

#include "logging/Logger.h"
#include "platform/ModulePath.h"
#include "platform/Process.h"

namespace tessel {

std::size_t DialogCommand::Length() const
{
    std::size_t length = program.size();
    for (const std::string& argument : arguments) {
        length += 1 + argument.size();
    }
    return length;
}

DialogCommand MakeDialogCommand(const std::string& libraryPath, const std::string& connectionText)
{
    DialogCommand command;
    if (!libraryPath.empty()) {
        command.program = platform::SiblingPath(libraryPath, kDialogLauncherName);
    }
    command.arguments = {libraryPath, kDialogEntryName, connectionText};
    return command;
}

bool FitsCommandLine(const DialogCommand& command)
{
    return command.Length() <= kMaxDialogCommandLength;
}

void RunDialogProcess(const DialogCommand& command) noexcept
{
    try {
        std::string error = "the adapter library's own path is unknown";
        const std::optional<int> code =
            command.program.empty() ? std::nullopt : platform::RunProcessAndWait(command.program, command.arguments, error);
        if (!code) {
            LogToDefaultFile(LogLevel::Error,
                             "tessel2_updateConfiguration: The configuration dialog process could not be started: " +
                                 error,
                             "Verdanta");
        } else if (*code > 0) {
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
