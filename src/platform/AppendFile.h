#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessel::platform {

// A file kept open for appending. Every Append is one write call at the end
// of the file, so entries of several writers (other objects or processes)
// never interleave. The file may be renamed or deleted by someone else while
// it is open; CurrentState and IsAt tell.
//
// Open never follows a link at the last component of the path and opens only
// a regular file: a symbolic link (on Windows any reparse point) planted
// under the name, a device or a pipe counts as a file that cannot be opened,
// so a privileged process is never led to append elsewhere. On POSIX the
// file must also belong to the process's effective user, a new file is
// created with mode 0600, and the descriptor is neither inherited by child
// programs nor made the controlling terminal.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating when missing) the file for appending; closes any
    // previously open file first. On failure Failure() tells why.
    bool Open(const std::string& path);
    void Close() noexcept;
    bool IsOpen() const;

    struct State {
        std::int64_t size;  // bytes
        bool deleted;       // no name links to the file any more
    };

    // The open file's state, from its handle (no path lookup); nothing when
    // no file is open or the query fails.
    std::optional<State> CurrentState() const;

    // Whether `path` still names the open file (it may have been renamed or
    // replaced meanwhile).
    bool IsAt(const std::string& path) const;

    // Writes `size` bytes at the end of the file in one write call; returns
    // whether all of them were written, and sets `grewBy` to how many bytes
    // the file grew by. On Windows the file is a text-mode stream: each "\n"
    // reaches the disk as CR LF (the translated text is built first and
    // still written at once), so a whole entry grows the file by more than
    // its size.
    bool Append(const char* data, std::size_t size, std::size_t& grewBy);

    // Why the last Open or Append failed, in the system's words.
    const std::string& Failure() const { return failure_; }

private:
    std::intptr_t native_ = -1;  // descriptor or handle of the open file
    std::uint64_t device_ = 0;   // volume serial number on Windows
    std::uint64_t inode_ = 0;    // file index on Windows
    std::string failure_;
#ifdef _WIN32
    std::string translated_;  // reused so the steady state does not allocate
#endif
};

}  // namespace tessel::platform
