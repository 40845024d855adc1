#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessel::platform {

// Runs the program at `path` with `arguments`, each handed to it as exactly
// one argument, byte for byte: no shell or other command interpreter sees
// them, so no text in them can change what runs. The program gets the
// caller's environment and current folder, and default signal handling.
// Waits, without a time-out, for it to end and returns its exit code (128 +
// the signal number when a signal ended it, -1 when the system reaped it
// itself because the caller ignores SIGCHLD). Nothing, with the reason in
// `error`, when it could not be started.
std::optional<int> RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments,
                                     std::string& error);

}  // namespace tessel::platform
