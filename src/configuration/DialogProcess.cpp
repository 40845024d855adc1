/*
 * Builds, measures, starts and reports the dialog process that runs through the launcher beside
 * the adapter library. MakeDialogCommand yields the program and arguments, and FitsCommandLine
 * checks them against the shared length limit. RunDialogProcess then starts the program, waits for
 * it, and passes the outcome to ReportDialogProcess, which writes only on a start failure or a
 * failing code.
 */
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
        // There is one blank before each argument. Example: a 20-character program with arguments
        // of 30, 27 and 10 characters gives 20 + 31 + 28 + 11 = 90.
        length += 1 + argument.size();
    }
    return length;
}

DialogCommand MakeDialogCommand(const std::string& libraryPath, const std::string& connectionText)
{
    DialogCommand command;
    // With no library path the program stays empty, so RunDialogProcess skips the start and
    // reports the preset reason instead.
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
        // This reason is reported as is only when the program is empty and no start is tried.
        std::string error = "the adapter library's own path is unknown";
        const std::optional<int> code =
            command.program.empty() ? std::nullopt : platform::RunProcessAndWait(command.program, command.arguments, error);
        // -1: the system reaped the process itself, its code is unknown.
        ReportDialogProcess(code, error, [](int exitCode) { return exitCode > 0; });
    } catch (...) {
        // Only the report was lost; the dialog itself has run or failed to.
    }
}

void ReportDialogProcess(const std::optional<int>& exitCode, const std::string& startError,
                         bool (*failed)(int exitCode)) noexcept
{
    try {
        if (!exitCode) {
            LogToDefaultFile(LogLevel::Error,
                             "tessel2_updateConfiguration: The configuration dialog process could not be started: " +
                                 startError,
                             "Verdanta");
        } else if (failed(*exitCode)) {
            LogToDefaultFile(
                LogLevel::Error,
                (boost::format("tessel2_updateConfiguration: The configuration dialog process ended with code %1%.") %
                 *exitCode)
                    .str(),
                "Verdanta");
        }
    } catch (...) {
        // Only the report was lost.
    }
}

}  // namespace tessel
