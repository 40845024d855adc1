/*
 * Converts between UTF-8 and Windows wide text through the shared UTF-16 routines, copying code
 * units one by one since wchar_t holds UTF-16 on Windows, and builds readable texts for Win32
 * error codes.
 */
#include "platform/windows/WideText.h"

#include "platform/Utf16Text.h"

namespace tessel::platform::windows {

std::wstring Utf8ToWide(const std::string& text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    return std::wstring(wide.begin(), wide.end());
}

std::string WideToUtf8(const wchar_t* text, std::size_t length)
{
    return Utf16ToUtf8(std::u16string(text, text + length), UnpairedSurrogate::Replace);
}

std::string WideToUtf8(const std::wstring& text)
{
    return WideToUtf8(text.data(), text.size());
}

std::string SystemErrorText(DWORD code)
{
    const std::string number = "error " + std::to_string(code);
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // An unknown code or a failed lookup gives the number alone.
    if (length == 0 || message == nullptr) {
        return number;
    }
    std::string text = WideToUtf8(message, length);
    ::LocalFree(message);
    // System messages end in a line break; it and any trailing spaces are cut so " (error N)"
    // follows the text directly.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? number : text + " (" + number + ")";
}

}  // namespace tessel::platform::windows
