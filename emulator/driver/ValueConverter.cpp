/*
 * Converts one SQLite field into the C type an ODBC caller asked for. ConvertField first resolves
 * SQL_C_DEFAULT through the column's type. It sends character and binary targets through
 * DeliverPiece, which hands the value out in buffer-sized pieces and records its place in a
 * ConversionProgress the caller keeps between calls. Numeric, bit and time targets are filled
 * whole in one call. Helpers turn a field into text, raw bytes, a number or a timestamp struct,
 * and convert text between UTF-8 and UTF-16.
 */
#include "ValueConverter.h"

#include "NarrowCharset.h"
#include "OdbcError.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sqlucode.h>

namespace verdanta_emulator {
namespace {

[[noreturn]] void Fail(const char* state, const std::string& message) { throw OdbcError(state, message); }

std::string FormatDouble(double value) {
    // The fewest of 15 to 17 significant digits that read back to the same
    // double; from 15 up, so that whole numbers print without an exponent.
    char buffer[40];
    // Tries 15, 16 and 17 digits and stops at the first that strtod reads back exactly, so 0.1
    // stops at 15 as "0.1". If none matches, the buffer keeps the 17-digit form.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

std::string TextOf(const FieldValue& value) {
    return std::string(reinterpret_cast<const char*>(value.bytes), value.size);
}

// A number from text: surrounding blanks allowed, nothing else.
bool ParseNumber(const std::string& text, double& number) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod skips leading whitespace itself, and only spaces may follow the number. Comparing end
    // with the text size rejects an embedded NUL. Empty text fails because nothing is consumed.
    number = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ') ++end;
    return *end == '\0' && end == begin + text.size();
}

// Integers and floats convert directly and only text is parsed. BLOB and any other storage class
// raise 07006.
double NumericValue(const FieldValue& value) {
    switch (value.storageClass) {
    case SQLITE_INTEGER: return static_cast<double>(value.integer);
    case SQLITE_FLOAT: return value.real;
    case SQLITE_TEXT: {
        double number = 0;
        if (!ParseNumber(TextOf(value), number)) Fail("22018", "Invalid character value for cast");
        return number;
    }
    default: Fail("07006", "Restricted data type attribute violation");
    }
}

template <class T>
ConversionResult StoreInteger(const FieldValue& value, SQLPOINTER target) {
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    ConversionResult result = ConversionResult::Success;
    T out{};
    // Integer storage is range-checked exactly in 64-bit arithmetic, with no rounding through
    // double. Unsigned targets reject negatives first.
    if (value.storageClass == SQLITE_INTEGER) {
        const std::int64_t v = value.integer;
        const bool fits = std::is_signed<T>::value
            ? (v >= static_cast<std::int64_t>(lo) && v <= static_cast<std::int64_t>(hi))
            : (v >= 0 && static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(hi));
        if (!fits) Fail("22003", "Numeric value out of range");
        out = static_cast<T>(v);
    } else {
        // Other sources truncate toward zero before the range check. The upper bound is exclusive,
        // 2 to the power of the value bits, which is 128 for signed char. So 127.9 stores 127 with
        // FractionalTruncation, while 128.0 fails. NaN is checked explicitly because every
        // comparison with it is false.
        const double d = NumericValue(value);
        const double whole = std::trunc(d);
        if (std::isnan(d) || whole < static_cast<double>(lo) || whole >= std::ldexp(1.0, sizeof(T) * 8 - std::is_signed<T>::value)) {
            Fail("22003", "Numeric value out of range");
        }
        out = static_cast<T>(whole);
        if (whole != d) result = ConversionResult::FractionalTruncation;
    }
    // memcpy writes the value without needing the caller's buffer to be aligned for T.
    std::memcpy(target, &out, sizeof out);
    return result;
}

// Accepts a date, optionally followed by a space or T, hh:mm:ss and a fraction. The struct starts
// zeroed, so a date alone reads as midnight.
bool ParseTimestamp(const std::string& text, SQL_TIMESTAMP_STRUCT& ts) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    std::memset(&ts, 0, sizeof ts);
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return false;
    const char* rest = text.c_str() + used;
    if (*rest == ' ' || *rest == 'T') {
        int more = 0;
        if (std::sscanf(rest + 1, "%2d:%2d:%2d%n", &h, &mi, &s, &more) != 3) return false;
        rest += 1 + more;
        if (*rest == '.') {
            ++rest;
            SQLUINTEGER fraction = 0;
            int digits = 0;
            // At most nine digits are read, then the result is scaled to nanoseconds: .5 reads 5
            // and becomes 500000000. A tenth digit stays unread and fails the end check below.
            while (std::isdigit(static_cast<unsigned char>(*rest)) && digits < 9) {
                fraction = fraction * 10 + static_cast<SQLUINTEGER>(*rest++ - '0');
                ++digits;
            }
            while (digits++ < 9) fraction *= 10;
            ts.fraction = fraction;
        }
    }
    // Any leftover text rejects the value. Day is checked only against 31, and seconds may reach
    // 61.
    if (*rest != '\0' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 61) return false;
    ts.year = static_cast<SQLSMALLINT>(y);
    ts.month = static_cast<SQLUSMALLINT>(mo);
    ts.day = static_cast<SQLUSMALLINT>(d);
    ts.hour = static_cast<SQLUSMALLINT>(h);
    ts.minute = static_cast<SQLUSMALLINT>(mi);
    ts.second = static_cast<SQLUSMALLINT>(s);
    return true;
}

// Only text can become a timestamp; integer and float storage raise 07006.
SQL_TIMESTAMP_STRUCT TimestampValue(const FieldValue& value) {
    if (value.storageClass != SQLITE_TEXT) Fail("07006", "Restricted data type attribute violation");
    SQL_TIMESTAMP_STRUCT ts;
    if (!ParseTimestamp(TextOf(value), ts)) Fail("22018", "Invalid character value for cast");
    return ts;
}

// Integers and floats give their 8 in-memory bytes in the machine's byte order; text and BLOB give
// their stored bytes.
std::string BinaryForm(const FieldValue& value) {
    switch (value.storageClass) {
    case SQLITE_INTEGER: return std::string(reinterpret_cast<const char*>(&value.integer), sizeof value.integer);
    case SQLITE_FLOAT: return std::string(reinterpret_cast<const char*>(&value.real), sizeof value.real);
    default: return std::string(reinterpret_cast<const char*>(value.bytes), value.size);
    }
}

// Hands out the next piece of a character or binary value. `unit` is the
// size of one character; `terminator` whether a NUL ends each piece.
template <class CharT>
ConversionResult DeliverPiece(const CharT* data, size_t total, bool terminator, SQLPOINTER target,
                              SQLLEN bufferLength, SQLLEN* indicator, ConversionProgress& progress) {
    // The indicator receives the length still left from the current offset, in bytes, not the size
    // of the piece. With 10 bytes of text and a 4-byte SQL_C_CHAR buffer, the first call copies 3
    // bytes plus NUL and reports 10; the next reports 7.
    const size_t remaining = total - progress.offset;
    if (indicator) *indicator = static_cast<SQLLEN>(remaining * sizeof(CharT));
    const size_t capacityUnits = bufferLength > 0 ? static_cast<size_t>(bufferLength) / sizeof(CharT) : 0;
    const size_t room = terminator ? (capacityUnits > 0 ? capacityUnits - 1 : 0) : capacityUnits;
    // With no target, or no room even for the terminator, the call only reports the length and
    // moves nothing.
    if (!target || (terminator && capacityUnits == 0)) {
        if (remaining == 0) progress.finished = true;
        return remaining == 0 ? ConversionResult::Success : ConversionResult::Truncated;
    }
    size_t n = std::min(room, remaining);
    // Never split a UTF-16 surrogate pair across two pieces.
    if (sizeof(CharT) == 2 && n > 0 && n < remaining) {
        // A piece that would end on a high surrogate while more remains is cut one unit short, so
        // the pair arrives together in the next piece.
        const auto last = static_cast<char16_t>(data[progress.offset + n - 1]);
        if (last >= 0xD800 && last <= 0xDBFF) --n;
    }
    std::memcpy(target, data + progress.offset, n * sizeof(CharT));
    if (terminator) {
        const CharT nul{};
        std::memcpy(static_cast<char*>(target) + n * sizeof(CharT), &nul, sizeof nul);
    }
    progress.offset += n;
    if (n < remaining) return ConversionResult::Truncated;
    progress.finished = true;
    return ConversionResult::Success;
}

}  // namespace

// A BLOB becomes uppercase hex, two characters per byte, so byte 0x3A gives "3A". Any other
// storage class not listed gives empty text.
std::string CharacterForm(const FieldValue& value) {
    switch (value.storageClass) {
    case SQLITE_INTEGER: return std::to_string(value.integer);
    case SQLITE_FLOAT: return FormatDouble(value.real);
    case SQLITE_TEXT: return TextOf(value);
    case SQLITE_BLOB: {
        static const char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (size_t i = 0; i < value.size; ++i) {
            hex += digits[value.bytes[i] >> 4];
            hex += digits[value.bytes[i] & 15];
        }
        return hex;
    }
    default: return std::string();
    }
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, so this reserve is enough.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // A bad lead byte, or a sequence cut short by the end of the text, consumes one byte and
    // yields U+FFFD.
    for (size_t i = 0; i < n;) {
        char32_t cp = 0xFFFD;
        size_t len = 1;
        const unsigned char c = s[i];
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            // An overlong two-byte form consumes only its lead byte. Its continuation byte is then
            // read alone and yields a second U+FFFD.
            len = cp >= 0x80 ? 2 : 1;
            if (len == 1) cp = 0xFFFD;
        } else if ((c >> 4) == 14 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            len = 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if ((c >> 3) == 30 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80 &&
                   (s[i + 3] & 0xC0) == 0x80) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        i += len;
        // A code point above U+FFFF splits into a pair: U+1F600 minus 0x10000 is 0xF600, giving
        // 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one combines into one code point. Any unpaired
        // surrogate becomes U+FFFD, written as three bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

ConversionResult ConvertField(const FieldValue& value, const SqlColumnType& column, SQLSMALLINT cType,
                              SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator,
                              ConversionProgress& progress) {
    // Once a field is fully delivered, later calls return NoData without touching target or
    // indicator.
    if (progress.finished) return ConversionResult::NoData;
    if (cType == SQL_C_DEFAULT) cType = column.DefaultCType();
    if (value.storageClass == SQLITE_NULL) {
        // NULL can only be reported through an indicator; without one the call fails with 22002
        // and progress stays unfinished.
        if (!indicator) Fail("22002", "Indicator variable required but not supplied");
        *indicator = SQL_NULL_DATA;
        progress.finished = true;
        return ConversionResult::Success;
    }
    switch (cType) {
    case SQL_C_CHAR: {
        // The text is rebuilt on every call and progress.offset indexes into it, so the pieces
        // join up only if each call produces the same text.
        const std::string text = Utf8ToNarrow(CharacterForm(value));
        return DeliverPiece(text.data(), text.size(), true, target, bufferLength, indicator, progress);
    }
    case SQL_C_WCHAR: {
        const std::u16string text = Utf8ToUtf16(CharacterForm(value));
        return DeliverPiece(text.data(), text.size(), true, target, bufferLength, indicator, progress);
    }
    case SQL_C_BINARY: {
        const std::string bytes = BinaryForm(value);
        return DeliverPiece(bytes.data(), bytes.size(), false, target, bufferLength, indicator, progress);
    }
    default: break;
    }

    // Fixed-size targets: delivered whole by the first call.
    if (!target) Fail("HY009", "Invalid use of null pointer");
    ConversionResult result = ConversionResult::Success;
    SQLLEN size = 0;
    switch (cType) {
    case SQL_C_DOUBLE: {
        const double d = NumericValue(value);
        std::memcpy(target, &d, sizeof d);
        size = sizeof d;
        break;
    }
    case SQL_C_FLOAT: {
        const double d = NumericValue(value);
        // Only finite values beyond float range fail; infinities and NaN pass through the cast.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) Fail("22003", "Numeric value out of range");
        const float f = static_cast<float>(d);
        std::memcpy(target, &f, sizeof f);
        size = sizeof f;
        break;
    }
    case SQL_C_BIT: {
        const double d = NumericValue(value);
        // Accepts values from 0 up to but not including 2. So 1.5 stores 1 with
        // FractionalTruncation, while 2, negatives and NaN fail.
        if (!(d >= 0.0 && d < 2.0)) Fail("22003", "Numeric value out of range");
        const unsigned char bit = d >= 1.0 ? 1 : 0;
        if (d != 0.0 && d != 1.0) result = ConversionResult::FractionalTruncation;
        std::memcpy(target, &bit, 1);
        size = 1;
        break;
    }
    case SQL_C_STINYINT:
    // SQL_C_TINYINT, SQL_C_SHORT and SQL_C_LONG are stored as signed, like their S-prefixed forms.
    case SQL_C_TINYINT: result = StoreInteger<signed char>(value, target); size = 1; break;
    case SQL_C_UTINYINT: result = StoreInteger<unsigned char>(value, target); size = 1; break;
    case SQL_C_SSHORT:
    case SQL_C_SHORT: result = StoreInteger<SQLSMALLINT>(value, target); size = 2; break;
    case SQL_C_USHORT: result = StoreInteger<SQLUSMALLINT>(value, target); size = 2; break;
    case SQL_C_SLONG:
    case SQL_C_LONG: result = StoreInteger<SQLINTEGER>(value, target); size = 4; break;
    case SQL_C_ULONG: result = StoreInteger<SQLUINTEGER>(value, target); size = 4; break;
    case SQL_C_SBIGINT: result = StoreInteger<SQLBIGINT>(value, target); size = 8; break;
    case SQL_C_UBIGINT: result = StoreInteger<SQLUBIGINT>(value, target); size = 8; break;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
        const SQL_TIMESTAMP_STRUCT ts = TimestampValue(value);
        std::memcpy(target, &ts, sizeof ts);
        size = sizeof ts;
        break;
    }
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
        const SQL_TIMESTAMP_STRUCT ts = TimestampValue(value);
        const SQL_DATE_STRUCT date{ts.year, ts.month, ts.day};
        // The time of day is dropped; a value other than midnight still stores its date but
        // reports FractionalTruncation.
        if (ts.hour || ts.minute || ts.second || ts.fraction) result = ConversionResult::FractionalTruncation;
        std::memcpy(target, &date, sizeof date);
        size = sizeof date;
        break;
    }
    // Every C type not handled above, the time-only types included, raises 07006.
    default: Fail("07006", "Restricted data type attribute violation: C type " + std::to_string(cType));
    }
    // For fixed-size targets the indicator receives the bytes written, such as 8 for SQL_C_DOUBLE.
    if (indicator) *indicator = size;
    progress.finished = true;
    return result;
}

}  // namespace verdanta_emulator
