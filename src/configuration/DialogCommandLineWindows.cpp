#include "configuration/DialogCommandLine.h"

#include <optional>

#include <boost/format.hpp>

#include "configuration/DialogProcess.h"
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
        // A crashed process ends with a negative status code.
        ReportDialogProcess(code, error, [](int exitCode) { return exitCode != 0; });
    } catch (...) {
        // Only the report was lost; the dialog itself has run or failed to.
    }
}

}  // namespace tessel
