#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Files that hold secrets of the user who runs the adapter: the
// configuration file with its enciphered credentials. On POSIX systems they
// are never reached through a symbolic link, and they must belong to that
// user or to root; otherwise another user who can write their folder could
// hand over a file of their own, or a link to somebody else's file, to be
// read or replaced. On Windows the file's access control list decides, and
// these rules do not apply.
namespace tessel::platform {

struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using UniqueStream = std::unique_ptr<std::FILE, StreamCloser>;

// Whether anything has this name, a dangling symbolic link included. False
// when the name or a folder on its way is missing; true when it cannot be
// told (a folder that may not be searched), so that the open that follows
// says why.
bool NameIsTaken(const std::string& path);

// Opens such a file for reading in binary mode; other processes may still
// replace or delete it meanwhile. Null when it cannot be opened or is
// refused, and `reason` then says why: the system's words ("Permission
// denied", "Is a directory") or the rule it breaks.
UniqueStream OpenOwnFileForReading(const std::string& path, std::string& reason);

}  // namespace tessel::platform
