#pragma once

#include <string>

namespace tessel {

// Why a connection text cannot name a connection, if it cannot.
enum class ConnectionTextProblem {
    None,
    // A path separator ('/' or '\') or a control character (bytes 0x00-0x1F
    // and 0x7F): the files would leave the data folder or carry an
    // unprintable name.
    LeavesFolder,
    // Not a portable file name: one of : * ? " < > |, a trailing dot or
    // blank, or a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in
    // any letter case, also followed by an extension). Windows would turn
    // these into another file, a stream or a device, so they are refused on
    // every platform and a name means the same files everywhere.
    NotPortable,
    // The configuration file's path, or that of the temporary file of a save,
    // would pass the platform's path limits in the data folder.
    TooLong,
};

// The characters-only checks, which need no data folder.
ConnectionTextProblem ConnectionTextCharactersProblem(const std::string& text);

// All checks, the length ones against the files in `dataFolder`; an empty
// folder (unknown) skips them, as the files then cannot be made anyway.
ConnectionTextProblem FindConnectionTextProblem(const std::string& text, const std::string& dataFolder);

// The connection text becomes part of the configuration and log file names.
// True when FindConnectionTextProblem finds none in the adapter's data
// folder (which is not created by the check). The empty text is valid.
bool IsValidConnectionText(const std::string& text);

// A sentence for the log and the error box saying what is wrong.
std::string ConnectionTextProblemText(ConnectionTextProblem problem);

}  // namespace tessel
