#include "platform/AppendFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::platform {

AppendFile::~AppendFile()
{
    Close();
}

bool AppendFile::Open(const std::string& path)
{
    Close();
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        ::close(descriptor);
        return false;
    }
    native_ = descriptor;
    device_ = static_cast<std::uint64_t>(status.st_dev);
    inode_ = static_cast<std::uint64_t>(status.st_ino);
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
    return State{static_cast<std::int64_t>(status.st_size), status.st_nlink == 0};
}

bool AppendFile::IsAt(const std::string& path) const
{
    struct stat status {};
    return native_ >= 0 && ::stat(path.c_str(), &status) == 0 &&
           static_cast<std::uint64_t>(status.st_dev) == device_ && static_cast<std::uint64_t>(status.st_ino) == inode_;
}

std::size_t AppendFile::Append(const char* data, std::size_t size)
{
    std::size_t total = 0;
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(native_), data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        total += static_cast<std::size_t>(written);
    }
    return total;
}

}  // namespace tessel::platform
