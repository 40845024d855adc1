#pragma once

#include <string>

namespace tessel {

// How the dialog process is started on Windows: rundll32.exe loads the
// adapter DLL again and calls its entry UpdateVerdantaConfiguration with
// everything after the entry's name as the command-line text.
struct DialogCommandLine {
    // rundll32.exe of the system folder by its full path; empty when that
    // folder is unknown, which starts nothing.
    std::string application;
    // "rundll32.exe <library>,UpdateVerdantaConfiguration <connection text>"
    std::string text;
};

// The command line for the DLL at `libraryPath` (its short form, which
// holds no blank) and a connection text.
DialogCommandLine MakeDialogCommandLine(const std::string& libraryPath, const std::string& connectionText);

// True when the command line fits the buffer of 1,024 characters it is
// built in (kMaxDialogCommandLength characters and the terminating zero).
bool FitsCommandLine(const DialogCommandLine& command);

// Starts the process and waits, without a time-out, for it to end. When it
// cannot be started nothing is shown: the reason goes to the default log
// file, as does an exit code other than 0, and the caller goes on.
void RunDialogProcess(const DialogCommandLine& command) noexcept;

}  // namespace tessel
