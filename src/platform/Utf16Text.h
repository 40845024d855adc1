#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Conversions between the adapter's narrow text (UTF-8) and UTF-16: that of
// the wide ODBC calls and wide character columns, and that of the Win32 wide
// calls. Lengths are explicit, so zero characters inside a text pass through
// as they are.

// UTF-8 to UTF-16, surrogate pairs above U+FFFF. Byte sequences that are not
// valid UTF-8 (stray continuation bytes, truncated or overlong sequences,
// encoded surrogates, values above U+10FFFF) are dropped.
std::u16string Utf8ToUtf16(std::string_view text);

// What becomes of an unpaired surrogate in UTF-16 text.
enum class UnpairedSurrogate { Drop, Replace /* by U+FFFD */ };

// UTF-16 to UTF-8, surrogate pairs combined.
std::string Utf16ToUtf8(std::u16string_view text, UnpairedSurrogate unpaired = UnpairedSurrogate::Drop);

}  // namespace tessel
