#pragma once

#include <cstdint>
#include <optional>
#include <string>

// File-system calls that differ between platforms. Paths are UTF-8 narrow
// text; on Windows they are turned into UTF-16 for every call.
namespace tessel::platform {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Longest path the platform's file calls accept, in bytes.
std::size_t MaxPathLength();

// The machine-wide application-data folder, or nothing when it is unknown.
std::optional<std::string> MachineDataFolder();

bool PathExists(const std::string& path);
bool IsFileSystemRoot(const std::string& path);
bool CreateDirectory(const std::string& path);

// The size of a file in bytes, or nothing when it does not exist.
std::optional<std::int64_t> FileSize(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);

// The part of a path up to and including its last separator.
std::string ParentPath(const std::string& path);

}  // namespace tessel::platform
