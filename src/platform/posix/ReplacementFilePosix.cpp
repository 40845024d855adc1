#include "platform/ReplacementFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TemporaryFileName.h"

namespace tessel::platform {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

// The process's file creation mask, read without changing it (umask() would
// change it for every thread for a moment). 022 when it cannot be read.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    return 022;
}

bool ProcessIsGone(std::uint32_t processId)
{
    // An id beyond what pid_t holds names no process (and must not become a
    // negative number, which kill() takes as a process group).
    if (processId > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) {
        return true;
    }
    if (processId == 0) {
        return false;  // not a process id; left to the age rule
    }
    return ::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH;
}

// Removes temporary files of earlier saves of the target that a crash left
// behind (they hold the enciphered credentials). A file is stale when its
// writer process is gone or it is older than any save takes, and only when
// nobody holds its lock: a save holds the lock on its temporary file from
// creation until the rename, so a save in progress keeps its file.
void RemoveStaleTemporaryFiles(const std::string& targetPath) noexcept
{
    const std::size_t separator = targetPath.rfind('/');
    const std::string folder = separator == std::string::npos ? std::string(".") : targetPath.substr(0, separator);
    const std::string folderPrefix =
        separator == std::string::npos ? std::string() : targetPath.substr(0, separator + 1);
    const std::string targetName = separator == std::string::npos ? targetPath : targetPath.substr(separator + 1);
    try {
        const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
        if (!directory) {
            return;
        }
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        const auto staleAge = std::chrono::duration_cast<std::chrono::seconds>(kStaleTemporaryFileAge).count();
        while (const dirent* entry = ::readdir(directory.get())) {
            const std::string name = entry->d_name;
            const std::optional<std::uint32_t> owner = TemporaryFileOwner(name, targetName);
            if (!owner) {
                continue;
            }
            const std::string path = folderPrefix + name;
            const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            struct stat status {};
            if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
                continue;
            }
            const bool old = now - status.st_mtime > staleAge;
            if ((ProcessIsGone(*owner) || old) && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
                ::unlink(path.c_str());
            }
        }
    } catch (...) {
        // Out of memory: the stale files wait for the next save.
    }
}

}  // namespace

ReplacementFile::ReplacementFile(std::string targetPath) : targetPath_(std::move(targetPath))
{
    RemoveStaleTemporaryFiles(targetPath_);
    // Readable and writable by the owner only while it is written, since it
    // holds the enciphered credentials; Commit gives it the target's mode.
    // Created under a name no other writer uses, and locked for as long as
    // it exists, which tells a later save that it is not stale.
    static std::atomic<unsigned> counter{0};
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryPath_ = targetPath_ + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        descriptor = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        temporaryPath_.clear();
        return;
    }
    ::flock(descriptor, LOCK_EX | LOCK_NB);
    stream_ = ::fdopen(descriptor, "w");
    if (stream_ == nullptr) {
        ::close(descriptor);
        Discard();
    }
}

std::string ReplacementFile::LongestTemporaryPath(const std::string& targetPath)
{
    return targetPath + ".4294967295.4294967295.tmp";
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
    // The mode the replaced file had, or the one a new file would get.
    struct stat target {};
    const mode_t mode = ::stat(targetPath_.c_str(), &target) == 0 ? (target.st_mode & 07777)
                                                                   : (0666 & ~CurrentUmask());
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(::fileno(stream_)) == 0 &&
                         ::fchmod(::fileno(stream_), mode) == 0;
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
