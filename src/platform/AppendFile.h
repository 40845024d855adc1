#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessel::platform {

// A file kept open for appending. Every Append is one write call at the end
// of the file, so entries of several writers (other objects or processes)
// never interleave. The file may be renamed or deleted by someone else while
// it is open; IsStillAt tells whether the path still names this file.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating when missing) the file for appending; closes any
    // previously open file first.
    bool Open(const std::string& path);
    void Close() noexcept;
    bool IsOpen() const;

    // Size in bytes of the file now at `path` when that is still the open
    // file; nothing when the path names another file or none at all.
    std::optional<std::int64_t> SizeIfStillAt(const std::string& path) const;

    bool Append(const char* data, std::size_t size);

private:
    std::intptr_t native_ = -1;  // descriptor or handle of the open file
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

}  // namespace tessel::platform
