/*
 * Derives a fixed subfolder of the temporary directory. On request, it creates that folder and
 * checks that it is a plain directory rather than a file or reparse point.
 */
#include "platform/FallbackLogFolder.h"

#include "platform/windows/WideText.h"

namespace tessel::platform {

using windows::SystemErrorText;
using windows::Utf8ToWide;
using windows::WideToUtf8;

std::string FallbackLogFolder()
{
    // GetTempPathW ends its answer with a backslash.
    wchar_t temporary[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
    // GetTempPathW returns the size it needs when the buffer is too small, so a length above
    // MAX_PATH means the path did not fit; both cases yield an empty path.
    if (length == 0 || length > MAX_PATH) {
        return std::string();
    }
    return WideToUtf8(temporary, length) + "VerdantaTessel";
}

std::optional<std::string> UsableFallbackLogFolder(std::string& reason)
{
    std::string folder = FallbackLogFolder();
    if (folder.empty()) {
        reason = "the temporary folder is unknown";
        return std::nullopt;
    }
    const std::wstring wide = Utf8ToWide(folder);
    // A name that already exists counts as success here; the attribute check below then rejects a
    // file or link at that name.
    if (::CreateDirectoryW(wide.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        reason = folder + ": " + SystemErrorText(::GetLastError());
        return std::nullopt;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        reason = folder + " is not a plain directory";
        return std::nullopt;
    }
    return folder;
}

}  // namespace tessel::platform
