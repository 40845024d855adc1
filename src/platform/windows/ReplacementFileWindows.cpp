#include "platform/ReplacementFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/windows/WideText.h"

namespace tessel::platform {

using windows::Utf8ToWide;

namespace {

// Attributes of the old file that the new one takes over. Read-only is not
// among them: a read-only target is not replaced at all (the rename fails).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

ReplacementFile::ReplacementFile(std::string targetPath) : targetPath_(std::move(targetPath))
{
    // Created exclusively under a name no other writer uses, then used as a
    // text-mode stream ("\n" reaches the disk as CR LF), as a file opened
    // with _wfopen(path, L"w") would be. Not inherited by child processes.
    static std::atomic<unsigned> counter{0};
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryPath_ = targetPath_ + "." + std::to_string(::GetCurrentProcessId()) + "." +
                         std::to_string(counter++) + ".tmp";
        descriptor = ::_wopen(Utf8ToWide(temporaryPath_).c_str(),
                              _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        temporaryPath_.clear();
        return;
    }
    stream_ = ::_fdopen(descriptor, "w");
    if (stream_ == nullptr) {
        ::_close(descriptor);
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
    const bool written =
        std::fflush(stream_) == 0 && !std::ferror(stream_) && ::_commit(::_fileno(stream_)) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    const std::wstring temporary = Utf8ToWide(temporaryPath_);
    const std::wstring target = Utf8ToWide(targetPath_);
    if (written && closed) {
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0) {
            ::SetFileAttributesW(temporary.c_str(), attributes & kKeptAttributes);
        }
    }
    // MOVEFILE_WRITE_THROUGH: the call returns once the rename is on disk.
    if (!written || !closed ||
        ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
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
        try {
            ::DeleteFileW(Utf8ToWide(temporaryPath_).c_str());
        } catch (...) {
            // Out of memory for the wide path: the temporary file stays.
        }
        temporaryPath_.clear();
    }
}

}  // namespace tessel::platform
