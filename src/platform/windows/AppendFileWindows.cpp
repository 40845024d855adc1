#include "platform/AppendFile.h"

#include <algorithm>
#include <limits>

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

namespace tessel::platform {

using windows::SystemErrorText;
using windows::UniqueHandle;
using windows::Utf8ToWide;

namespace {

HANDLE AsHandle(std::intptr_t native)
{
    return reinterpret_cast<HANDLE>(native);
}

struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;
    DWORD attributes;
};

std::optional<FileIdentity> IdentityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(file, &information) == 0) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
                        information.dwFileAttributes};
}

}  // namespace

AppendFile::~AppendFile()
{
    Close();
}

bool AppendFile::Open(const std::string& path)
{
    Close();
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
    // of the file as it is at that moment, whoever else appends to it.
    // Sharing delete lets another writer rename or delete the file while it
    // is open here. Not inherited by child processes. A reparse point
    // (symbolic link, junction) at the name is opened as itself, not
    // followed, and refused below.
    UniqueHandle file(::CreateFileW(Utf8ToWide(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        failure_ = SystemErrorText(::GetLastError());
        return false;
    }
    const std::optional<FileIdentity> identity = IdentityOf(file.Get());
    if (!identity) {
        failure_ = SystemErrorText(::GetLastError());
        return false;
    }
    if ((identity->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        failure_ = "the name is a symbolic link or another reparse point";
        return false;
    }
    if ((identity->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        failure_ = "not a regular file";
        return false;
    }
    failure_.clear();
    native_ = reinterpret_cast<std::intptr_t>(file.Release());
    device_ = identity->volume;
    inode_ = identity->index;
    return true;
}

void AppendFile::Close() noexcept
{
    if (native_ != -1) {
        ::CloseHandle(AsHandle(native_));
        native_ = -1;
    }
}

bool AppendFile::IsOpen() const
{
    return native_ != -1;
}

std::optional<AppendFile::State> AppendFile::CurrentState() const
{
    FILE_STANDARD_INFO information{};
    if (native_ == -1 ||
        ::GetFileInformationByHandleEx(AsHandle(native_), FileStandardInfo, &information, sizeof information) == 0) {
        return std::nullopt;
    }
    return State{static_cast<std::int64_t>(information.EndOfFile.QuadPart),
                 information.DeletePending != FALSE || information.NumberOfLinks == 0};
}

bool AppendFile::IsAt(const std::string& path) const
{
    if (native_ == -1) {
        return false;
    }
    // No access asked for: this only reads the file's identity, and works
    // whatever sharing the file's other handles allow.
    const UniqueHandle file(::CreateFileW(Utf8ToWide(path).c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return false;
    }
    const std::optional<FileIdentity> identity = IdentityOf(file.Get());
    return identity && identity->volume == device_ && identity->index == inode_;
}

bool AppendFile::Append(const char* data, std::size_t size, std::size_t& grewBy)
{
    grewBy = 0;
    if (native_ == -1) {
        failure_ = "the file is not open";
        return false;
    }
    // Text mode: "\n" becomes CR LF, as a text-mode stream writes it. The
    // whole translated text goes out in one write so that it lands in one
    // piece between other writers' entries.
    const auto newlines = static_cast<std::size_t>(std::count(data, data + size, '\n'));
    if (newlines > 0) {
        translated_.clear();
        translated_.reserve(size + newlines);
        for (const char* end = data + size; data != end; ++data) {
            if (*data == '\n') {
                translated_ += '\r';
            }
            translated_ += *data;
        }
        data = translated_.data();
        size = translated_.size();
    }
    // A disk file takes the whole buffer in one call; the loop only guards
    // against a short write, which would otherwise lose the rest.
    std::size_t total = 0;
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (::WriteFile(AsHandle(native_), data, chunk, &written, nullptr) == 0 || written == 0) {
            failure_ = SystemErrorText(::GetLastError());
            break;
        }
        data += written;
        size -= written;
        total += written;
    }
    grewBy = total;
    return size == 0;
}

}  // namespace tessel::platform
