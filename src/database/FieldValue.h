#pragma once

#include "database/OdbcApi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessel {

// A timestamp field; the value may be missing.
struct TimestampField {
    std::optional<SQL_TIMESTAMP_STRUCT> value;
};

// Text in the adapter's narrow character type (char, varchar, long varchar,
// and decimal, numeric and bigint, which arrive as text).
struct NarrowTextField {
    std::optional<std::string> value;
};

struct BinaryField {
    std::vector<unsigned char> bytes;
};

// Narrow character data of a wide-character build; kept for its kind number.
struct AnsiTextField {
    std::optional<std::string> value;
};

// UTF-16 text of a wide character column.
struct WideTextField {
    std::optional<std::u16string> value;
};

// One fetched field in its default form. The alternative's index is the
// field kind: 0 null, 1 boolean, 2 unsigned 8-bit, 3 signed 16-bit, 4 signed
// 32-bit, 5 32-bit float, 6 64-bit float, 7 timestamp, 8 text, 9 binary,
// 10 narrow text, 11 wide text.
using FieldValue = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t, float, double,
                                TimestampField, NarrowTextField, BinaryField, AnsiTextField, WideTextField>;

inline int FieldKind(const FieldValue& value)
{
    return static_cast<int>(value.index());
}

// The kind a column of an ODBC SQL type gives.
int FieldKindOfSqlType(SQLSMALLINT sqlType);

}  // namespace tessel
