/*
 * Writes log text into an output string, turning every byte that could break the line, or that is
 * not part of well-formed UTF-8, into a visible escape. AppendEscapedLogText scans the text once.
 * Printable ASCII and whole UTF-8 sequences stay pending as a run from plainFrom to at. That run
 * is flushed just before each escape and once more at the end.
 */
#include "logging/LogText.h"

#include <cstddef>
#include <cstdint>

namespace tessel {

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence starting at `at` (a byte of
// 0x80 or above), or 0 when it is not one: no overlong forms, no surrogates,
// nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t left = text.size() - at;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && IsContinuation(byte(at + 1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(byte(at + 1)) || !IsContinuation(byte(at + 2))) {
            return 0;
        }
        const unsigned char second = byte(at + 1);
        // E0 followed by a second byte below A0 would be overlong, and ED followed by one above 9F
        // would encode a surrogate.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) {
            return 0;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(byte(at + 1)) || !IsContinuation(byte(at + 2)) ||
            !IsContinuation(byte(at + 3))) {
            return 0;
        }
        const unsigned char second = byte(at + 1);
        // F0 followed by a byte below 90 would be overlong, and F4 followed by one above 8F would
        // go past U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

void AppendHexEscape(std::string& out, unsigned char byte)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    const char escape[4] = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F]};
    out.append(escape, sizeof escape);
}

}  // namespace

void AppendEscapedLogText(std::string& out, std::string_view text)
{
    std::size_t plainFrom = 0;
    std::size_t at = 0;
    // Runs of printable ASCII, the common case, are copied in one piece.
    const auto flush = [&] { out.append(text.data() + plainFrom, at - plainFrom); };
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++at;
            continue;
        }
        if (byte >= 0x80) {
            if (const std::size_t length = Utf8SequenceLength(text, at); length > 0) {
                at += length;
                continue;
            }
        }
        // A sequence cut short at the end, say E2 82, is escaped byte by byte: E2 gets length 0,
        // and 82 is no lead byte, so the output is \xE2\x82.
        flush();
        switch (byte) {
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: AppendHexEscape(out, byte); break;
        }
        // Example: for "a", 0x01, "b", the run "a" is flushed, \x01 is appended, plainFrom moves
        // to 2, and the last flush adds "b".
        plainFrom = ++at;
    }
    flush();
}

}  // namespace tessel
