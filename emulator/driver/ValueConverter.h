// Conversion of one SQLite field into an ODBC C type, as SQLGetData and
// bound columns deliver it: character and binary data in pieces with
// truncation, fixed-size data once.
#pragma once

#include "FieldValue.h"
#include "SqlColumnType.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace verdanta_emulator {

// What has been delivered of one field through repeated SQLGetData calls.
struct ConversionProgress {
    bool finished = false;
    size_t offset = 0;  // bytes (CHAR, BINARY) or UTF-16 units (WCHAR) already delivered
};

enum class ConversionResult {
    Success,
    Truncated,              // 01004: more data remains
    FractionalTruncation,   // 01S07
    NoData,                 // everything was delivered by earlier calls
};

// Raises OdbcError on failure: 22002 (NULL without an indicator), 22003 (out
// of range), 22018 (text that is not a number or time), 07006 (conversion
// not supported).
ConversionResult ConvertField(const FieldValue& value, const SqlColumnType& column, SQLSMALLINT cType,
                              SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator,
                              ConversionProgress& progress);

// The text form of a field, as SQL_C_CHAR delivers it.
std::string CharacterForm(const FieldValue& value);

// UTF-8 to UTF-16 (surrogate pairs above U+FFFF; bad bytes become U+FFFD)
// and back.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace verdanta_emulator
