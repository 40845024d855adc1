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
#include <limits>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TemporaryFileName.h"
#include "platform/posix/OwnFileStatus.h"
#include "platform/posix/UniqueDescriptor.h"

namespace tessel::platform {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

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
            const posix::UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            struct stat status {};
            if (!file || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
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

// The mode the new file gets in place of the target, which must be a file
// of this user's (see OwnFileStatusProblem). Nothing, with the reason, when
// it may not be replaced.
std::optional<mode_t> ReplacementMode(const std::string& targetPath, int temporaryDescriptor, std::string& reason)
{
    struct stat target {};
    if (::lstat(targetPath.c_str(), &target) != 0) {
        if (errno != ENOENT) {
            reason = std::strerror(errno);
            return std::nullopt;
        }
        return 0600;
    }
    reason = posix::OwnFileStatusProblem(target);
    if (!reason.empty()) {
        return std::nullopt;
    }
    // Never wider than the file was: its owner's and group's bits stay,
    // everyone else's go. The group's bits stay only with its group.
    mode_t mode = target.st_mode & 0660;
    struct stat temporary {};
    if (::fstat(temporaryDescriptor, &temporary) != 0 ||
        (temporary.st_gid != target.st_gid &&
         ::fchown(temporaryDescriptor, static_cast<uid_t>(-1), target.st_gid) != 0)) {
        mode &= 0600;
    }
    return mode;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string targetPath) : targetPath_(std::move(targetPath))
{
    RemoveStaleTemporaryFiles(targetPath_);
    // Readable and writable by the owner only, since it holds the
    // enciphered credentials; Commit may open it to the target's group.
    // Created under a name no other writer uses, and locked for as long as
    // it exists, which tells a later save that it is not stale.
    static std::atomic<unsigned> counter{0};
    int descriptor = -1;
    int error = 0;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryPath_ = targetPath_ + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        descriptor = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        error = errno;
        if (descriptor < 0 && error != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        failureReason_ = std::strerror(error);
        temporaryPath_.clear();
        return;
    }
    ::flock(descriptor, LOCK_EX | LOCK_NB);
    stream_ = ::fdopen(descriptor, "w");
    if (stream_ == nullptr) {
        failureReason_ = std::strerror(errno);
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
    const int descriptor = ::fileno(stream_);
    // A write that failed earlier left its errno, which a flush that tries
    // the rest sets again.
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0 || ::fsync(descriptor) != 0) {
        failureReason_ = errno != 0 ? std::strerror(errno) : "the file could not be written";
    } else if (const std::optional<mode_t> mode = ReplacementMode(targetPath_, descriptor, failureReason_)) {
        if (::fchmod(descriptor, *mode) != 0) {
            failureReason_ = std::strerror(errno);
        }
    }
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed && failureReason_.empty()) {
        failureReason_ = std::strerror(errno);
    }
    // rename() replaces a link in the target's place, never what it points at.
    if (!failureReason_.empty() || ::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        if (failureReason_.empty()) {
            failureReason_ = std::strerror(errno);
        }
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
