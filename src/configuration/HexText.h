#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// Each byte as two lower-case hexadecimal digits, most significant first.
std::string HexEncode(const std::uint8_t* bytes, std::size_t count);
std::string HexEncode(std::string_view bytes);

// True when the text has an even length and only hexadecimal digits (either
// case); byte i is then the value of characters 2i and 2i+1.
bool IsHexText(std::string_view text);

// Decodes a text written by HexEncode. Returns false, leaving the destination
// untouched, when the text has an odd length or a character that is not a
// hexadecimal digit. The text may be a view of the destination itself.
bool HexDecode(std::string_view text, std::string& destination);

}  // namespace tessel
