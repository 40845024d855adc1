#include "platform/ReplacementFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::platform {

ReplacementFile::ReplacementFile(std::string targetPath) : targetPath_(std::move(targetPath))
{
    // Created as fopen would create the file (0666 less the umask), under a
    // name no other writer uses; the target's own mode is kept when it exists.
    static std::atomic<unsigned> counter{0};
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryPath_ = targetPath_ + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        descriptor = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        temporaryPath_.clear();
        return;
    }
    struct stat target {};
    if (::stat(targetPath_.c_str(), &target) == 0) {
        ::fchmod(descriptor, target.st_mode & 07777);
    }
    stream_ = ::fdopen(descriptor, "w");
    if (stream_ == nullptr) {
        ::close(descriptor);
        Discard();
    }
}

ReplacementFile::~ReplacementFile()
{
    Discard();
}

bool ReplacementFile::Commit()
{
    if (stream_ == nullptr) {
        return false;
    }
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(::fileno(stream_)) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed || ::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        Discard();
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void ReplacementFile::Discard() noexcept
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

}  // namespace tessel::platform
