// Copying results into caller buffers with the length checks ODBC demands:
// never write past BufferLength, always terminate, report the full length.
#pragma once

#include "NarrowCharset.h"
#include "ValueConverter.h"

#include <sql.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace verdanta_emulator {

// How the entry point running on this thread takes and gives text: narrow,
// or, inside a wide entry point, UTF-16 with lengths counted in characters
// or (for the values of attributes, fields and information) in bytes. Text
// is UTF-8 inside the driver either way.
enum class TextForm { Narrow, WideCharacters, WideBytes };

// Static TLS: the driver manager loads and unloads the driver with dlopen
// and dlclose, and a dynamic TLS block of an unloaded module is memory that
// LeakSanitizer's exit check still walks (and crashes on).
#if defined(__GNUC__)
inline thread_local TextForm currentTextForm __attribute__((tls_model("initial-exec"))) = TextForm::Narrow;
#else
inline thread_local TextForm currentTextForm = TextForm::Narrow;
#endif

// Makes the narrow entry points that run in its lifetime, on this thread,
// take and give wide text: the wide entry points are the narrow ones in it.
class WideTextScope {
public:
    explicit WideTextScope(TextForm form) : previous_(currentTextForm) { currentTextForm = form; }
    ~WideTextScope() { currentTextForm = previous_; }
    WideTextScope(const WideTextScope&) = delete;
    WideTextScope& operator=(const WideTextScope&) = delete;

private:
    TextForm previous_;
};

// A length as the caller's type holds it: the largest it can, when the
// text is longer (a name far beyond what an SQLSMALLINT counts).
template <class LengthType>
LengthType ClampedLength(size_t length) {
    const auto largest = static_cast<size_t>(std::numeric_limits<LengthType>::max());
    return static_cast<LengthType>(std::min(length, largest));
}

// Copies text as UTF-16 into a buffer of `capacity` characters or bytes,
// never splitting a surrogate pair.
template <class LengthType>
bool CopyWideText(const std::string& utf8, void* buffer, SQLLEN capacity, LengthType* length, bool inBytes) {
    const std::u16string text = Utf8ToUtf16(utf8);
    const size_t unit = inBytes ? sizeof(SQLWCHAR) : 1;
    if (length) *length = ClampedLength<LengthType>(text.size() * unit);
    const SQLLEN units = capacity / static_cast<SQLLEN>(unit);
    if (!buffer || units <= 0) return !text.empty();
    size_t n = std::min(static_cast<size_t>(units) - 1, text.size());
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    auto* target = static_cast<SQLWCHAR*>(buffer);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), target);
    target[n] = 0;
    return n < text.size();
}

// Copies text into a character buffer of `capacity` bytes, in the narrow
// character set (or wide, see WideTextScope). Stores the full length in
// *length when given. Returns true when the text was truncated.
template <class LengthType>
bool CopyText(const std::string& utf8, void* buffer, SQLLEN capacity, LengthType* length) {
    if (currentTextForm != TextForm::Narrow) {
        return CopyWideText(utf8, buffer, capacity, length, currentTextForm == TextForm::WideBytes);
    }
    const std::string text = Utf8ToNarrow(utf8);
    if (length) *length = ClampedLength<LengthType>(text.size());
    if (!buffer || capacity <= 0) return !text.empty();
    const size_t room = static_cast<size_t>(capacity) - 1;
    const size_t n = std::min(room, text.size());
    std::memcpy(buffer, text.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
    return n < text.size();
}

// Text arguments arrive with a length (in characters) or SQL_NTS, in the
// narrow character set (or wide, see WideTextScope); the result is UTF-8.
inline std::string TextArgument(const SQLCHAR* text, SQLINTEGER length) {
    if (!text || (length < 0 && length != SQL_NTS)) return std::string();
    if (currentTextForm != TextForm::Narrow) {
        const auto* wide = reinterpret_cast<const SQLWCHAR*>(text);
        size_t count = static_cast<size_t>(length);
        if (length == SQL_NTS) {
            count = 0;
            while (wide[count] != 0) ++count;
        }
        return Utf16ToUtf8(std::u16string(wide, wide + count));
    }
    if (length == SQL_NTS) return NarrowToUtf8(reinterpret_cast<const char*>(text));
    return NarrowToUtf8(std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
}

// Stores a fixed-size value when the caller gave a place for it.
template <class T, class U>
void StoreValue(void* target, U value) {
    if (target) {
        const T converted = static_cast<T>(value);
        std::memcpy(target, &converted, sizeof converted);
    }
}

}  // namespace verdanta_emulator
