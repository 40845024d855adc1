/*
 * Converts between UTF-8 and UTF-16 by hand, one code point at a time. The decoder checks each
 * sequence against the valid byte ranges and skips what fails. AppendUtf8 and AppendUtf16 then
 * write a code point that is already known to be valid. Surrogates are tested on char32_t, so
 * single units and combined pairs go through the same checks.
 */
#include "platform/Utf16Text.h"

namespace tessel {

namespace {

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length follows from the value: U+20AC is at least 0x800 and below 0x10000, so it gets the
// three bytes E2 82 AC.
void AppendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t point)
{
    if (point < 0x10000) {
        out += static_cast<char16_t>(point);
    } else {
        // U+1F600 becomes 0xF600 here, which gives the high unit 0xD83D and the low unit 0xDE00.
        point -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (point >> 10));
        out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // This is enough for the whole result, since no code point takes more UTF-16 units than UTF-8
    // bytes.
    out.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // The sequence length and the range of its second byte (Unicode
        // table 3-7), which rules out overlong forms, the surrogates and
        // everything above U+10FFFF.
        std::size_t length = 0;
        unsigned char secondLow = 0x80;
        unsigned char secondHigh = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            secondLow = lead == 0xE0 ? 0xA0 : secondLow;
            secondHigh = lead == 0xED ? 0x9F : secondHigh;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            secondLow = lead == 0xF0 ? 0x90 : secondLow;
            secondHigh = lead == 0xF4 ? 0x8F : secondHigh;
        } else {
            ++i;  // a stray continuation byte or a byte that never leads
            continue;
        }
        // Keeps the payload bits of the lead byte: E2 with length 3 is masked by 0x0F to 2, and
        // the continuation bytes 82 and AC then shift this to 0x82 and then 0x20AC.
        char32_t point = lead & (0xFF >> (length + 1));
        std::size_t taken = 1;
        // Stopping at the end of the text leaves a truncated final sequence short of its length,
        // so it is dropped.
        while (taken < length && i + taken < size) {
            const auto byte = static_cast<unsigned char>(text[i + taken]);
            const bool fits = taken == 1 ? byte >= secondLow && byte <= secondHigh : (byte & 0xC0) == 0x80;
            if (!fits) {
                break;
            }
            point = (point << 6) | (byte & 0x3F);
            ++taken;
        }
        if (taken == length) {
            AppendUtf16(out, point);
        }
        // An incomplete sequence is dropped; the byte that broke it starts
        // the next one.
        i += taken;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text, UnpairedSurrogate unpaired)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
            AppendUtf8(out, unit);
        } else if (unpaired == UnpairedSurrogate::Replace) {
            AppendUtf8(out, 0xFFFD);
        }
    }
    return out;
}

}  // namespace tessel
