// The conversion between UTF-8 and the UTF-16 of wide ODBC calls and wide
// character columns.

#include <gtest/gtest.h>

#include <string>

#include "platform/Utf16Text.h"

namespace {

using namespace tessel;

TEST(Utf16Text, ValidTextKeepsEveryCharacterBothWays)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"Temp", u"Temp"},
        {"\xC3\xA4 \xC2\xB0" "C", u"\u00E4 \u00B0C"},                 // ä °C
        {"\xE8\xA9\xA6\xE9\xA8\x93", u"\u8A66\u9A13"},                 // CJK
        {"\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},                       // a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},                         // the last code point
        {"\xEF\xBF\xBF", u"\xFFFF"},
        {std::string("a\0\xC3\xA4\0", 5), std::u16string(u"a\0\u00E4\0", 4)},  // zero characters inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Utf16Text, InvalidSequencesAreDropped)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"a\x80" "b", u"ab"},                        // stray continuation byte
        {"a\xE8\xA9" "b", u"ab"},                    // truncated sequence, next byte read again
        {"a\xE8\xA9", u"a"},                         // truncated at the end
        {"\xC0\xAF\xE0\x80\xAF", u""},               // overlong forms
        {"\xED\xA0\x80x", u"x"},                     // an encoded surrogate
        {"\xF4\x90\x80\x80y", u"y"},                 // above U+10FFFF
        {"\xFE\xFF\xC3\xA4", u"\u00E4"},             // bytes that never lead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
    // Unpaired surrogates, high or low, alone or in the wrong order.
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800" "b\xDC00" "c\xDE00\xD83D"), "abc");
    // File names from Win32 keep a mark where each one stood; pairs stay whole.
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800" "b\xDC00" "c\xDE00\xD83D\xD83D\xDE00", tessel::UnpairedSurrogate::Replace),
              "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80");
}

}  // namespace
