/*
 * Opens a file for appending and refuses links, non-regular files and files owned by another user.
 * It keeps the file's device and inode, so IsAt can tell whether the name still leads to the open
 * file. CurrentState reports the size and whether the file has been unlinked. Append writes the
 * whole buffer or reports how far it got, and failure_ holds the reason for the last failed Open
 * or Append.
 */
#include "platform/AppendFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::platform {

namespace {

std::string ErrorText(int error)
{
    // A link at the name is refused by O_NOFOLLOW with ELOOP, whose usual
    // text ("Too many levels of symbolic links") would mislead the reader.
    if (error == ELOOP) {
        return "the name is a symbolic link";
    }
    return std::strerror(error);
}

}  // namespace

AppendFile::~AppendFile()
{
    Close();
}

bool AppendFile::Open(const std::string& path)
{
    // Reopening drops any earlier descriptor first, so a failed Open leaves the object closed.
    Close();
    // O_NONBLOCK only so that a pipe planted under the name cannot hold the
    // caller in open(); it is refused below and cleared for the file.
    const int descriptor = ::open(path.c_str(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (descriptor < 0) {
        failure_ = ErrorText(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        failure_ = ErrorText(errno);
        ::close(descriptor);
        return false;
    }
    // A directory, a device or a pipe that O_NONBLOCK let through stops here.
    if (!S_ISREG(status.st_mode)) {
        failure_ = "not a regular file";
        ::close(descriptor);
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        failure_ = "the file belongs to another user";
        ::close(descriptor);
        return false;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        failure_ = ErrorText(errno);
        ::close(descriptor);
        return false;
    }
    // IsAt compares against the device and inode, which identify the file even after its name is
    // renamed or removed.
    native_ = descriptor;
    device_ = static_cast<std::uint64_t>(status.st_dev);
    inode_ = static_cast<std::uint64_t>(status.st_ino);
    failure_.clear();
    return true;
}

void AppendFile::Close() noexcept
{
    if (native_ >= 0) {
        ::close(static_cast<int>(native_));
        native_ = -1;
    }
}

bool AppendFile::IsOpen() const
{
    return native_ >= 0;
}

std::optional<AppendFile::State> AppendFile::CurrentState() const
{
    struct stat status {};
    if (native_ < 0 || ::fstat(static_cast<int>(native_), &status) != 0) {
        return std::nullopt;
    }
    // A link count of zero means the open file has been removed from its folder, while writes
    // still go to it.
    return State{static_cast<std::int64_t>(status.st_size), status.st_nlink == 0};
}

bool AppendFile::IsAt(const std::string& path) const
{
    struct stat status {};
    // lstat is used, so a link now at the name does not count as the file even if it points at it.
    return native_ >= 0 && ::lstat(path.c_str(), &status) == 0 &&
           static_cast<std::uint64_t>(status.st_dev) == device_ && static_cast<std::uint64_t>(status.st_ino) == inode_;
}

bool AppendFile::Append(const char* data, std::size_t size, std::size_t& grewBy)
{
    grewBy = 0;
    if (native_ < 0) {
        failure_ = "the file is not open";
        return false;
    }
    std::size_t total = 0;
    // write may take fewer bytes than asked; the loop resumes with the rest and retries calls that
    // a signal interrupted.
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(native_), data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure_ = ErrorText(errno);
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        total += static_cast<std::size_t>(written);
    }
    // On an error, grewBy still counts the bytes already written, so the caller knows how much the
    // file grew.
    grewBy = total;
    return size == 0;
}

}  // namespace tessel::platform
