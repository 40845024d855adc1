// Copying results into caller buffers with the length checks ODBC demands:
// never write past BufferLength, always terminate, report the full length.
#pragma once

#include "NarrowCharset.h"

#include <sql.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace verdanta_emulator {

// Copies text into a character buffer of `capacity` bytes, in the narrow
// character set. Stores the full length in *length when given. Returns true
// when the text was truncated.
template <class LengthType>
bool CopyText(const std::string& utf8, void* buffer, SQLLEN capacity, LengthType* length) {
    const std::string text = Utf8ToNarrow(utf8);
    if (length) *length = static_cast<LengthType>(text.size());
    if (!buffer || capacity <= 0) return !text.empty();
    const size_t room = static_cast<size_t>(capacity) - 1;
    const size_t n = std::min(room, text.size());
    std::memcpy(buffer, text.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
    return n < text.size();
}

// Text arguments arrive with a length or SQL_NTS, in the narrow character
// set; the result is UTF-8.
inline std::string TextArgument(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return std::string();
    if (length == SQL_NTS) return NarrowToUtf8(reinterpret_cast<const char*>(text));
    if (length < 0) return std::string();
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
