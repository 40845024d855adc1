/*
 * Converts narrow text between Windows-1252 and UTF-8 by way of UTF-16 when the environment
 * variable selects that code page, and passes it through unchanged otherwise.
 */
#include "NarrowCharset.h"

#include "ValueConverter.h"

#include <cstdlib>
#include <cstring>

namespace verdanta_emulator {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined map to the
// control characters of the same value, as Windows maps them.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool UsesCodePage1252() {
    static const bool uses = [] {
        const char* value = std::getenv("VERDANTA_EMULATOR_ANSI_CODE_PAGE");
        // An unset variable, or any value other than exactly "1252", keeps UTF-8.
        return value != nullptr && std::strcmp(value, "1252") == 0;
    }();
    return uses;
}

char EncodeUnit(char16_t unit) {
    // Units below 0x80 and from 0xA0 to 0xFF become the same byte; any other unit is looked up in
    // the table, and one it lacks, such as a surrogate, becomes '?'.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::string NarrowToUtf8(std::string text) {
    if (!UsesCodePage1252()) return text;
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte gives one UTF-16 unit: bytes 0x80 to 0x9F go through the table, and every
        // other byte keeps its own value.
        wide += byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return Utf16ToUtf8(wide);
}

std::string Utf8ToNarrow(std::string text) {
    if (!UsesCodePage1252()) return text;
    const std::u16string wide = Utf8ToUtf16(text);
    std::string narrow;
    narrow.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        // A character beyond the basic plane is one '?', not two.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // The low half is skipped and the high half then encodes as '?', so U+1F600, the units
            // D83D DE00, gives a single '?'.
            ++i;
        }
        narrow += EncodeUnit(unit);
    }
    return narrow;
}

}  // namespace verdanta_emulator
