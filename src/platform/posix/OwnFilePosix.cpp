#include "platform/OwnFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/OwnFileStatus.h"
#include "platform/posix/UniqueDescriptor.h"

namespace tessel::platform {

namespace posix {

std::string OwnFileStatusProblem(const struct stat& status)
{
    if (S_ISLNK(status.st_mode)) {
        return "it is a symbolic link, which is not followed for a file that holds credentials";
    }
    if (S_ISDIR(status.st_mode)) {
        return std::strerror(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        return "it is not a regular file";
    }
    const uid_t self = ::geteuid();
    if (status.st_uid != self && status.st_uid != 0) {
        return "it belongs to user " + std::to_string(status.st_uid) + ", but a file that holds credentials must "
               "belong to root or to the user who runs the adapter (" + std::to_string(self) + ")";
    }
    return std::string();
}

}  // namespace posix

bool NameIsTaken(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

UniqueStream OpenOwnFileForReading(const std::string& path, std::string& reason)
{
    // O_NONBLOCK: a FIFO in the file's place must not hang the open.
    posix::UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file) {
        const int error = errno;
        // O_NOFOLLOW reports a link as a loop; a real loop of links in the
        // folders above is told by its own words.
        if (error == ELOOP && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            reason = posix::OwnFileStatusProblem(status);
        } else {
            reason = std::strerror(error);
        }
        return nullptr;
    }
    if (::fstat(file.Get(), &status) != 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    reason = posix::OwnFileStatusProblem(status);
    if (!reason.empty()) {
        return nullptr;
    }
    UniqueStream stream(::fdopen(file.Get(), "rb"));
    if (!stream) {
        reason = std::strerror(errno);
        return nullptr;
    }
    file.Release();  // the stream owns the descriptor now
    return stream;
}

}  // namespace tessel::platform
