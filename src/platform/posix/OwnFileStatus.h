#pragma once

#include <sys/stat.h>

#include <string>

// The rules of platform/OwnFile.h on a file's status, shared by the reader
// and by the replacement of such files.
namespace tessel::platform::posix {

// Why a file with this status (taken without following a link) may not be
// used as a file of this user: a link, a directory or other special file,
// or a file of another user than this one and root. Empty when it may.
std::string OwnFileStatusProblem(const struct stat& status);

}  // namespace tessel::platform::posix
