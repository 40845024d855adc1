#include "platform/ReplacementFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/TemporaryFileName.h"
#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

namespace tessel::platform {

using windows::UniqueHandle;
using windows::Utf8ToWide;

namespace {

// Attributes of the old file that the new one takes over. Read-only is not
// among them: a read-only target is not replaced at all.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Another program (a host reading the file, an editor, a backup or virus
// scanner) may hold the target open without delete sharing for a moment;
// the replacement is tried again for about a second before it fails.
constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplaceRetryDelayMilliseconds = 100;

bool MayPassSoon(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
           error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

// One attempt to put the temporary file in the target's place. ReplaceFileW
// keeps the target's attributes and security; MoveFileExW serves when there
// is no target (any more).
bool PutInPlace(const std::wstring& temporary, const std::wstring& target, DWORD& error)
{
    // A target that another program holds without delete sharing cannot be
    // replaced now. Asked first, since a refused ReplaceFileW may leave an
    // empty file of its own in the folder (Wine does).
    const UniqueHandle probe(::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!probe && ::GetLastError() == ERROR_SHARING_VIOLATION) {
        error = ERROR_SHARING_VIOLATION;
        return false;
    }
    if (::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr) != 0) {
        return true;
    }
    error = ::GetLastError();
    const bool targetGone = ::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (error == ERROR_FILE_NOT_FOUND || (targetGone && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT)) {
        // MOVEFILE_WRITE_THROUGH: the call returns once the rename is on disk.
        if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
            0) {
            return true;
        }
        error = ::GetLastError();
    }
    return false;
}

bool ProcessIsGone(std::uint32_t processId)
{
    const UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process) {
        // Access denied: a process of another user that is running.
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    }
    return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

std::chrono::system_clock::time_point ToTimePoint(const FILETIME& time)
{
    // FILETIME counts 100 ns from 1601-01-01; the system clock from 1970.
    constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const std::int64_t since1970 = static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kEpochDifference);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(since1970)));
}

// Removes temporary files of earlier saves of the target that a crash left
// behind (they hold the enciphered credentials). A file is stale when its
// writer process is gone or it is older than any save takes; a save in
// progress holds its temporary file open without delete sharing, so the
// delete fails for it whatever the rule said.
void RemoveStaleTemporaryFiles(const std::string& targetPath) noexcept
{
    try {
        const std::size_t separator = targetPath.find_last_of("\\/");
        const std::string folder = separator == std::string::npos ? std::string() : targetPath.substr(0, separator + 1);
        const std::string targetName = separator == std::string::npos ? targetPath : targetPath.substr(separator + 1);
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW(Utf8ToWide(targetPath + ".*.tmp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return;
        }
        const auto now = std::chrono::system_clock::now();
        do {
            const std::string name = windows::WideToUtf8(found.cFileName);
            const std::optional<std::uint32_t> owner = TemporaryFileOwner(name, targetName);
            if (!owner || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                continue;
            }
            const bool old = now - ToTimePoint(found.ftLastWriteTime) > kStaleTemporaryFileAge;
            if (old || ProcessIsGone(*owner)) {
                ::DeleteFileW(Utf8ToWide(folder + name).c_str());
            }
        } while (::FindNextFileW(search, &found) != 0);
        ::FindClose(search);
    } catch (...) {
        // Out of memory: the stale files wait for the next save.
    }
}

}  // namespace

ReplacementFile::ReplacementFile(std::string targetPath) : targetPath_(std::move(targetPath))
{
    RemoveStaleTemporaryFiles(targetPath_);
    // Created exclusively under a name no other writer uses, then used as a
    // text-mode stream ("\n" reaches the disk as CR LF), as a file opened
    // with _wfopen(path, L"w") would be. Not inherited by child processes.
    // It gets the folder's inherited permissions, as the configuration file
    // itself has them (ReplaceFileW then gives it the target's).
    static std::atomic<unsigned> counter{0};
    int descriptor = -1;
    int error = 0;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryPath_ = targetPath_ + "." + std::to_string(::GetCurrentProcessId()) + "." +
                         std::to_string(counter++) + ".tmp";
        descriptor = ::_wopen(Utf8ToWide(temporaryPath_).c_str(),
                              _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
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
    stream_ = ::_fdopen(descriptor, "w");
    if (stream_ == nullptr) {
        failureReason_ = std::strerror(errno);
        ::_close(descriptor);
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
    const bool written =
        std::fflush(stream_) == 0 && !std::ferror(stream_) && ::_commit(::_fileno(stream_)) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        const int error = !written ? writeError : errno;
        failureReason_ = error != 0 ? std::strerror(error) : "the file could not be written";
        Discard();
        return false;
    }
    const std::wstring temporary = Utf8ToWide(temporaryPath_);
    const std::wstring target = Utf8ToWide(targetPath_);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // A folder in the file's place is not replaced (Wine would put the file
    // over an empty one).
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        failureReason_ = std::strerror(EISDIR);
        Discard();
        return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0) {
        ::SetFileAttributesW(temporary.c_str(), attributes & kKeptAttributes);
    }
    for (int attempt = 1;; ++attempt) {
        DWORD error = ERROR_SUCCESS;
        if (PutInPlace(temporary, target, error)) {
            temporaryPath_.clear();
            return true;
        }
        if (attempt >= kReplaceAttempts || !MayPassSoon(error)) {
            failureReason_ = windows::SystemErrorText(error);
            break;
        }
        ::Sleep(kReplaceRetryDelayMilliseconds);
    }
    Discard();
    return false;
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
