#include "platform/FileSystem.h"

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace tessel::platform {

using windows::UniqueHandle;
using windows::Utf8ToWide;
using windows::WideToUtf8;

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// FILE_DISPOSITION_INFO_EX of Windows 10 1709, declared here because the
// headers offer it only to builds for Windows 10 (this one targets older
// systems too); the call tells at run time whether the system has it.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;          // FILE_DISPOSITION_FLAG_DELETE
constexpr DWORD kDispositionPosixSemantics = 0x2;  // FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
struct DispositionInfoEx {
    DWORD Flags;
};

bool MarkForDeletion(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The absolute form of a path (relative paths and "." and ".." resolved);
// empty when the system cannot form it.
std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return std::wstring();
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size needed, terminator included
    }
    return std::wstring();
}

// Renames the open file. `name` is a full path in the same folder; the
// rename goes through the handle, so the handle's pending delete applies
// to the file under its new name (through a path, Wine would later remove
// whatever then carries the old name).
bool RenameOpenFile(HANDLE file, const std::wstring& name)
{
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    // Zeroed, and one character longer than the name: some code paths of the
    // system read the name up to its terminator rather than by its length.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, name.data(), nameBytes);
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

// Deletes a file so that its name is free at once, even while other handles
// (opened with FILE_SHARE_DELETE, as the log's are) keep the file itself
// open, as unlink() does on POSIX. The log's rotation depends on this: it
// deletes the backup, which another writer may still hold open, and then
// renames the log to the backup's name.
bool DeleteFreeingTheName(const std::wstring& path)
{
    const UniqueHandle file(::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return false;
    }
    // POSIX semantics (Windows 10 1709 and later, NTFS): the name goes now,
    // the file when its last handle closes.
    DispositionInfoEx disposition{kDispositionDelete | kDispositionPosixSemantics};
    if (::SetFileInformationByHandle(file.Get(), kFileDispositionInfoEx, &disposition, sizeof disposition) != 0) {
        return true;
    }
    // Elsewhere (older Windows, other file systems, Wine) a deleted file
    // keeps its name until its last handle closes, so it is first moved to
    // a name of its own in the same folder; the file under that name then
    // goes away when the last handle closes.
    static std::atomic<unsigned> counter{0};
    const std::wstring fullPath = FullPath(path);
    const std::wstring aside = fullPath + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                               std::to_wstring(counter++) + L".deleted";
    const bool movedAside = !fullPath.empty() && RenameOpenFile(file.Get(), aside);
    if (MarkForDeletion(file.Get())) {
        return true;
    }
    // Not deletable (read-only, for one): put the name back.
    if (movedAside) {
        RenameOpenFile(file.Get(), fullPath);
    }
    return false;
}

}  // namespace

std::size_t MaxPathLength()
{
    return MAX_PATH - 1;
}

bool FitsPathLimits(const std::string& path)
{
    const std::wstring wide = Utf8ToWide(path);
    if (wide.size() > MAX_PATH - 1) {
        return false;
    }
    const std::size_t separator = wide.find_last_of(L"\\/");
    const std::size_t nameLength = separator == std::wstring::npos ? wide.size() : wide.size() - separator - 1;
    constexpr std::size_t kMaxNameLength = 255;
    return nameLength <= kMaxNameLength;
}

std::optional<std::string> MachineDataFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder))) {
        return std::nullopt;
    }
    return WideToUtf8(folder);
}

bool PathExists(const std::string& path)
{
    return ::GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFileSystemRoot(const std::string& path)
{
    // "\" or "/": the root of the current drive.
    if (path.size() == 1) {
        return IsSeparator(path[0]);
    }
    // "C:" or "C:\".
    if ((path.size() == 2 || (path.size() == 3 && IsSeparator(path[2]))) && IsDriveLetter(path[0]) &&
        path[1] == ':') {
        return true;
    }
    // "\\server\share" or "\\server\share\".
    if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::string rest = path.substr(2);
        if (!rest.empty() && IsSeparator(rest.back())) {
            rest.pop_back();
        }
        const std::size_t separator = rest.find_first_of("\\/");
        return separator != std::string::npos && separator > 0 && separator + 1 < rest.size() &&
               rest.find_first_of("\\/", separator + 1) == std::string::npos;
    }
    return false;
}

bool CreateDirectory(const std::string& path)
{
    return ::CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::optional<std::int64_t> FileSize(const std::string& path)
{
    // Asks the file system, not the directory entry, so the size is current
    // even while another handle is appending to the file.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data) == 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool RemoveFile(const std::string& path)
{
    return DeleteFreeingTheName(Utf8ToWide(path));
}

bool RenameFile(const std::string& from, const std::string& to)
{
    // Replaces an existing target, as rename() does on POSIX.
    return ::MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::FILE* OpenFileStream(const std::string& path, const char* mode)
{
    std::wstring wideMode;
    for (const char* c = mode; *c != '\0'; ++c) {
        wideMode += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    return ::_wfopen(Utf8ToWide(path).c_str(), wideMode.c_str());
}

std::string ParentPath(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) {
        return std::string();
    }
    return path.substr(0, separator + 1);
}

std::string PathIdentity(const std::string& path)
{
    // File names compare without regard to letter case on Windows.
    std::wstring identity = FullPath(Utf8ToWide(path));
    if (identity.empty()) {
        identity = Utf8ToWide(path);
    }
    std::wstring upper(identity.size(), L'\0');
    const int length = identity.empty() ? 0
                                        : ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, identity.c_str(),
                                                          static_cast<int>(identity.size()), upper.data(),
                                                          static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length > 0) {
        upper.resize(static_cast<std::size_t>(length));
        identity = upper;
    }
    return WideToUtf8(identity);
}

}  // namespace tessel::platform
