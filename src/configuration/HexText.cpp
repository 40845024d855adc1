/*
 * Converts bytes to lower-case hexadecimal text and back. Decoding accepts either case and checks
 * the whole text with IsHexText before decoding anything. The destination is replaced only on
 * success.
 */
#include "configuration/HexText.h"

namespace tessel {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // -1 marks a non-digit. IsHexText rejects any text containing one, so HexDecode never adds it
    // into a byte.
    return -1;
}

}  // namespace

std::string HexEncode(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High nibble first: byte 0x3C gives '3' then 'c'.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string HexEncode(std::string_view bytes) {
    return HexEncode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

bool IsHexText(std::string_view text) {
    if (text.size() % 2 != 0) {
        return false;
    }
    for (char c : text) {
        if (DigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

bool HexDecode(std::string_view text, std::string& destination) {
    if (!IsHexText(text)) {
        return false;
    }
    // Built aside and assigned at the end, so decoding a view of the
    // destination onto itself is safe.
    std::string bytes(text.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Example: "3C" gives 3 * 16 + 12 = 60.
        bytes[i] = static_cast<char>(DigitValue(text[2 * i]) * 16 + DigitValue(text[2 * i + 1]));
    }
    // Swapping hands over the new bytes; the old contents go to the local and are freed with it.
    destination.swap(bytes);
    return true;
}

}  // namespace tessel
