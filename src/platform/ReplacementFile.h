#pragma once

#include <cstdio>
#include <string>

namespace tessel::platform {

// Writes the new content of a file beside it and puts it in place only when
// all of it reached the disk, so a failed write or a crash leaves the old
// file as it was. Without Commit the temporary file is removed again.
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

private:
    void Discard() noexcept;

    std::string targetPath_;
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
};

}  // namespace tessel::platform
