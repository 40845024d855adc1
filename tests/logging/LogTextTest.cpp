// Escaping of the texts placed into log messages: nothing a message holds can
// end its line or pass for another entry's header.

#include <gtest/gtest.h>

#include <string>

#include "logging/LogText.h"

namespace {

// The buffer starts with the five characters "kept:" so that escaping runs in append mode, as it
// does in real use; substr(5) then returns only what was appended.
std::string Escaped(const std::string& text)
{
    std::string out = "kept:";
    tessel::AppendEscapedLogText(out, text);
    return out.substr(5);
}

TEST(LogText, ControlsAndBrokenUtf8AreEscapedAndEverythingElseIsKept)
{
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Bytes below space and DEL become \x with two uppercase hex digits, while LF, CR and tab get
    // their short names. A backslash is left as it is, and well-formed UTF-8 is kept whole.
    // Overlong, surrogate, out-of-range, stray or truncated sequences are escaped byte by byte,
    // even when a line feed follows at once.
    const Case cases[] = {
        {"plain ASCII", "OpenDBConnection: Connected. 'a' \"b\" {c} ~", "OpenDBConnection: Connected. 'a' \"b\" {c} ~"},
        {"empty", "", ""},
        {"line breaks", "a\nb\r\nc\rd", "a\\nb\\r\\nc\\rd"},
        {"tab", "col1\tcol2", "col1\\tcol2"},
        {"other C0 controls", std::string("\x01\x1b[31m\x1f\x0b\x0c", 9) + std::string(1, '\0') + "z",
         "\\x01\\x1B[31m\\x1F\\x0B\\x0C\\x00z"},
        {"DEL", "a\x7f" "b", "a\\x7Fb"},
        {"backslash is not doubled", "Imports:\\Kovane\\B \\n", "Imports:\\Kovane\\B \\n"},
        {"two-, three- and four-byte UTF-8", "Pr\xC3\xBC" "fstand \xC2\xB0" "C \xE6\x97\xA5 \xF0\x9F\x98\x80",
         "Pr\xC3\xBC" "fstand \xC2\xB0" "C \xE6\x97\xA5 \xF0\x9F\x98\x80"},
        {"C1 control as UTF-8 is text", "\xC2\x85", "\xC2\x85"},
        {"Latin-1 byte", "Pr\xFC" "f", "Pr\\xFCf"},
        {"stray continuation byte", "a\x80" "b", "a\\x80b"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"overlong line feed", "\xC0\x8A", "\\xC0\\x8A"},
        {"overlong three-byte", "\xE0\x80\x8A", "\\xE0\\x80\\x8A"},
        {"encoded surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"truncated at the end", "ok\xE6\x97", "ok\\xE6\\x97"},
        {"truncated before a line feed", "\xE6\x97\n", "\\xE6\\x97\\n"},
        {"a forged header", "T1\r\n2026-01-01 00:00:00.000+00:00] [TID:1] [Error]\nfake",
         "T1\\r\\n2026-01-01 00:00:00.000+00:00] [TID:1] [Error]\\nfake"},
    };
    // The label of each case names the failing input, since the strings themselves hold control
    // bytes that are hard to read.
    for (const Case& c : cases) {
        EXPECT_EQ(Escaped(c.text), c.expected) << c.what;
    }
}

// The line feed already in the buffer stays real: only the appended text is escaped.
TEST(LogText, EscapingAppendsToWhatIsThere)
{
    std::string out = "[head]\n";
    tessel::AppendEscapedLogText(out, "x\ny");
    EXPECT_EQ(out, "[head]\nx\\ny");
}

}  // namespace
