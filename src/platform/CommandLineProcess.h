#pragma once

#include <optional>
#include <string>

// Windows only: starting a program with a command line of the caller's own
// form, which the program parses itself. Elsewhere see Process.h.
namespace tessel::platform {

// The full path of a program in the system folder. Naming a system program
// this way keeps a file of the same name in the host's folder, the current
// folder or PATH from running instead. Empty when the system folder cannot
// be found.
std::string SystemProgramPath(const std::string& fileName);

// Starts the program at `application` (a full path, used as it is and never
// searched for) with `commandLine` as its command line, byte for byte in the
// system's ANSI code page, and waits without a time-out for it to end. The
// program inherits no handles and gets no creation flags, the caller's
// environment and current folder, and a start-up record with only its size
// set. Returns its exit code (-1 when its end or code cannot be read);
// nothing, with the reason in `error`, when it could not be started.
std::optional<int> RunCommandLineAndWait(const std::string& application, const std::string& commandLine,
                                         std::string& error);

}  // namespace tessel::platform
