#pragma once

#include <string>

namespace tessel {

// The adapter's machine-wide folder for configuration and log files: the
// platform's application-data folder followed by Kovane/Tessel. Created with
// its parents when missing. Empty when the platform folder cannot be found.
std::string DataFolder();

// The same folder without creating it.
std::string DataFolderPath();

// Creates a directory and every missing parent. True on success or when the
// directory already exists; false for a path too long for the platform.
bool MakeDirectoryTree(const std::string& path);

}  // namespace tessel
