/*
 * Answers whether a path already names something, and opens an existing file for binary reading as
 * a C stream whose handle lets other processes read, write or delete the file meanwhile. The Win32
 * handle passes to a CRT descriptor and then to a FILE stream, and each step owns what the last
 * one held.
 */
#include "platform/OwnFile.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

namespace tessel::platform {

using windows::SystemErrorText;
using windows::UniqueHandle;
using windows::Utf8ToWide;

bool NameIsTaken(const std::string& path)
{
    if (::GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = ::GetLastError();
    // Any other error, such as access denied, counts as taken, so only a missing file or folder
    // leaves the name free.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

UniqueStream OpenOwnFileForReading(const std::string& path, std::string& reason)
{
    // FILE_SHARE_DELETE, which _wfopen does not give, lets other processes
    // replace or delete the file while it is read.
    UniqueHandle file(::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        reason = SystemErrorText(::GetLastError());
        return nullptr;
    }
    // The handle stays with UniqueHandle until the descriptor exists, so a failed conversion still
    // closes it.
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    file.Release();  // the descriptor owns the handle now
    UniqueStream stream(::_fdopen(descriptor, "rb"));
    if (!stream) {
        reason = std::strerror(errno);
        ::_close(descriptor);
    }
    return stream;
}

}  // namespace tessel::platform
