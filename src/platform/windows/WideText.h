#pragma once

#include <cstddef>
#include <string>

#include "platform/windows/WindowsApi.h"

// Text conversions between the adapter's narrow text (UTF-8) and the UTF-16
// of the Win32 wide calls.
namespace tessel::platform::windows {

// UTF-8 to UTF-16. Byte sequences that are not valid UTF-8 (stray
// continuation bytes, truncated or overlong sequences, encoded surrogates,
// values above U+10FFFF) are dropped, not reported and not replaced.
std::wstring Utf8ToWide(const std::string& text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(const wchar_t* text, std::size_t length);
std::string WideToUtf8(const std::wstring& text);

// The system's message for a Win32 error code, in UTF-8 without the
// trailing line break, followed by " (error N)"; just "error N" when the
// system has no message for it.
std::string SystemErrorText(DWORD code);

}  // namespace tessel::platform::windows
