#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// <windows.h> defines CreateDirectory as a macro (CreateDirectoryW), which
// would rename the declaration below in a file that includes both.
#if defined(_WIN32) && defined(CreateDirectory)
#undef CreateDirectory
#endif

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

// Whether a file of this path can be created: the whole path and its last
// component are within the platform's limits. POSIX: PATH_MAX - 1 bytes for
// the path and the folder's NAME_MAX (255 when it cannot be asked) for the
// name. Windows: MAX_PATH - 1 UTF-16 units for the path, since the adapter
// opens files by plain paths and does not rely on the system's opt-in long
// path support, and 255 units for the name.
bool FitsPathLimits(const std::string& path);

// The machine-wide application-data folder, or nothing when it is unknown.
std::optional<std::string> MachineDataFolder();

bool PathExists(const std::string& path);
bool IsFileSystemRoot(const std::string& path);
// Creates one directory; true when it exists afterwards. On POSIX only its
// owner may write it (0755 at most), whatever the process's umask.
bool CreateDirectory(const std::string& path);

// The size of a file in bytes, or nothing when it does not exist.
std::optional<std::int64_t> FileSize(const std::string& path);
// Deletes a file; its name is free for a new file at once, even while other
// handles keep the file itself open (as unlink does). On Windows without
// POSIX delete semantics (before Windows 10 1709, or under Wine) the file
// is first renamed to "<path>.<process id>.<n>.deleted" and stays there
// until its last handle closes.
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);

// std::fopen for a UTF-8 path (on Windows the wide path and mode go to
// _wfopen, so folders and names outside the ANSI code page work). `mode` is
// an fopen mode such as "rb". Null when the file cannot be opened.
std::FILE* OpenFileStream(const std::string& path, const char* mode);

// The part of a path up to and including its last separator.
std::string ParentPath(const std::string& path);

// A text that is the same for two spellings of one file's path: absolute,
// with "." and ".." and links of the folder resolved, and on Windows in one
// letter case. Meant for comparing paths, not for opening them.
std::string PathIdentity(const std::string& path);

}  // namespace tessel::platform
