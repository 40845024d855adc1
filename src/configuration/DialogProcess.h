#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// The adapter's entry that the dialog process calls.
inline constexpr char kDialogEntryName[] = "UpdateVerdantaConfiguration";

// The launcher installed beside the adapter library: it loads the library
// named by its first argument and calls the entry named by its second with
// its third argument as the command-line text.
inline constexpr char kDialogLauncherName[] = "tessel-dialog-runner";

// Commands longer than this many characters are refused, whatever the
// platform would take: the same rule holds where the command line is built
// into a fixed buffer of 1,024 characters.
inline constexpr std::size_t kMaxDialogCommandLength = 1023;

// The dialog process for one connection text: program and arguments, each
// argument passed on as one element, never through a shell.
struct DialogCommand {
    std::string program;
    std::vector<std::string> arguments;

    // The length of the command written as one line: the program and the
    // arguments separated by single blanks.
    std::size_t Length() const;
};

// The launcher beside the library at `libraryPath`, given that path, the
// entry name and the connection text. An empty library path (the library
// could not find itself) gives an empty program, which will not start.
DialogCommand MakeDialogCommand(const std::string& libraryPath, const std::string& connectionText);

bool FitsCommandLine(const DialogCommand& command);

// Starts the command and waits, without a time-out, for it to end. A process
// that cannot be started, or that ends with a code other than 0, is reported
// in the default log file; the caller goes on either way.
void RunDialogProcess(const DialogCommand& command) noexcept;

// Writes to the default log why the dialog process failed: it could not be
// started (no exit code; `startError` says why), or it ended with a code
// that `failed` judges a failure. Nothing is written for a clean end.
void ReportDialogProcess(const std::optional<int>& exitCode, const std::string& startError,
                         bool (*failed)(int exitCode)) noexcept;

}  // namespace tessel
