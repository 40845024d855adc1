#pragma once

#include <string>

namespace tessel {

// The adapter's machine-wide folder for configuration and log files: the
// platform's application-data folder followed by Kovane/Tessel. Created with
// its parents when missing. Empty when the platform folder cannot be found.
std::string DataFolder();

// The same folder without creating it.
std::string DataFolderPath();

// Why files in this folder could be turned against the user who runs the
// adapter, or empty when they cannot: the folder, or one above it, belongs
// to another user than root and this one, or others may write it without
// the sticky bit (platform/FolderTrust.h has the rule). Whoever can change
// the folder can put a link or a file of their own in the place of a
// configuration or log file. Always empty on Windows, where access control
// lists decide.
std::string DataFolderTrustProblem(const std::string& folder);

// Creates a directory and every missing parent. True on success or when the
// directory already exists; false for a path too long for the platform.
bool MakeDirectoryTree(const std::string& path);

}  // namespace tessel
