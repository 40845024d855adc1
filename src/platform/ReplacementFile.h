#pragma once

#include <cstdio>
#include <string>

namespace tessel::platform {

// Writes the new content of a file beside it and puts it in place only when
// all of it reached the disk, so a failed write or a crash leaves the old
// file as it was. Without Commit the temporary file is removed again.
//
// Meant for files that hold their owner's secrets (platform/OwnFile.h). On
// POSIX systems the temporary file is created exclusively with mode 0600;
// a new file keeps that mode whatever the umask, and a file that is
// replaced passes on no more than its owner's and group's bits (others'
// bits are dropped, and the group's too unless its group can be kept). A
// target that is a symbolic link, not a plain file, or another user's
// file (root's excepted) is not replaced. On Windows the new file takes
// the target's attributes and access control list.
class ReplacementFile {
public:
    // Creates the temporary file in the target's folder; Stream() is null
    // when that fails.
    explicit ReplacementFile(std::string targetPath);
    ~ReplacementFile();

    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    std::FILE* Stream() const { return stream_; }

    // The longest name a temporary file of this target can get:
    // "<target>.<process id>.<n>.tmp" with the widest id and counter.
    static std::string LongestTemporaryPath(const std::string& targetPath);

    // Flushes, syncs and closes the temporary file, then renames it over the
    // target. False, with the target untouched, when any step fails.
    bool Commit();

    // Why the constructor or Commit failed, in the system's words or as the
    // rule that the target breaks; empty when nothing failed or the system
    // gave no reason.
    const std::string& FailureReason() const { return failureReason_; }

private:
    void Discard() noexcept;

    std::string targetPath_;
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
    std::string failureReason_;
};

}  // namespace tessel::platform
