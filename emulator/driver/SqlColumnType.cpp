/*
 * Maps SQLite declared column types and storage classes onto ODBC SQL types, then derives the
 * column attributes a driver reports. FromDeclared, FromStorageClass and Of all build a
 * SqlColumnType from the kTypes table, taking default size and digits from the row they match. The
 * other members read only sqlType and columnSize, so they answer the same way whichever builder
 * made the value. A lookup that finds nothing falls back to the struct defaults, VARCHAR of size
 * 255.
 */
#include "SqlColumnType.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <sqlucode.h>

namespace verdanta_emulator {
namespace {

// One lookup row: a whole type name, the ODBC type it maps to, and the size and digits used when
// the declaration gives none.
struct TypeEntry {
    const char* name;
    SQLSMALLINT sqlType;
    SQLULEN defaultSize;
    SQLSMALLINT defaultDigits;
};

// Names are matched whole; the first entry of a type names it.
const TypeEntry kTypes[] = {
    {"BIT", SQL_BIT, 1, 0},
    {"TINYINT", SQL_TINYINT, 3, 0},
    {"SMALLINT", SQL_SMALLINT, 5, 0},
    {"BIGINT", SQL_BIGINT, 19, 0},
    {"INTEGER", SQL_INTEGER, 10, 0},
    {"INT", SQL_INTEGER, 10, 0},
    {"REAL", SQL_REAL, 7, 0},
    {"FLOAT", SQL_FLOAT, 15, 0},
    {"DOUBLE", SQL_DOUBLE, 15, 0},
    {"DOUBLE PRECISION", SQL_DOUBLE, 15, 0},
    {"DECIMAL", SQL_DECIMAL, 18, 0},
    {"NUMERIC", SQL_NUMERIC, 18, 0},
    {"TIMESTAMP", SQL_TYPE_TIMESTAMP, 19, 0},
    {"DATETIME", SQL_TYPE_TIMESTAMP, 19, 0},
    {"DATE", SQL_TYPE_DATE, 10, 0},
    {"TIME", SQL_TYPE_TIME, 8, 0},
    {"NVARCHAR", SQL_WVARCHAR, 255, 0},
    {"NCHAR", SQL_WCHAR, 1, 0},
    {"NTEXT", SQL_WLONGVARCHAR, 65536, 0},
    {"VARCHAR", SQL_VARCHAR, 255, 0},
    {"LONGVARCHAR", SQL_LONGVARCHAR, 65536, 0},
    {"CHAR", SQL_CHAR, 1, 0},
    {"TEXT", SQL_LONGVARCHAR, 65536, 0},
    {"CLOB", SQL_LONGVARCHAR, 65536, 0},
    {"VARBINARY", SQL_VARBINARY, 255, 0},
    {"BINARY", SQL_BINARY, 1, 0},
    {"BLOB", SQL_LONGVARBINARY, 65536, 0},
};

// The cast to unsigned char keeps bytes at or above 0x80 from reaching toupper as negative values,
// which lie outside the range toupper is defined for.
std::string Upper(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Only the text before the first parenthesis is compared, with trailing blanks dropped, so
// "varchar (40)" matches VARCHAR. An empty declaration matches nothing and yields the VARCHAR
// default.
SqlColumnType SqlColumnType::FromDeclared(const std::string& declared) {
    const std::string upper = Upper(declared);
    const size_t paren = upper.find('(');
    std::string base = upper.substr(0, paren);
    while (!base.empty() && std::isspace(static_cast<unsigned char>(base.back()))) base.pop_back();
    for (const TypeEntry& entry : kTypes) {
        if (base != entry.name) continue;
        SqlColumnType type{entry.sqlType, entry.defaultSize, entry.defaultDigits};
        if (paren != std::string::npos) {
            // "(n)" or "(p,s)": size or precision, then scale.
            char* end = nullptr;
            // strtol skips blanks after the parenthesis. For "DECIMAL(10,2)" it reads 10 and
            // leaves end at the comma, so 2 becomes decimalDigits. A zero, negative or missing
            // size keeps the table default.
            const long size = std::strtol(upper.c_str() + paren + 1, &end, 10);
            if (size > 0) type.columnSize = static_cast<SQLULEN>(size);
            if (end && *end == ',') type.decimalDigits = static_cast<SQLSMALLINT>(std::strtol(end + 1, nullptr, 10));
        }
        return type;
    }
    return SqlColumnType{};
}

SqlColumnType SqlColumnType::FromStorageClass(int storageClass) {
    switch (storageClass) {
    // Any storage class other than these three, SQLite TEXT and NULL included, reports as VARCHAR.
    case SQLITE_INTEGER: return Of(SQL_BIGINT);
    case SQLITE_FLOAT: return Of(SQL_DOUBLE);
    case SQLITE_BLOB: return Of(SQL_VARBINARY);
    default: return Of(SQL_VARCHAR);
    }
}

// Takes the first row with this type, so Of(SQL_INTEGER) gets size 10. A type absent from the
// table gives the VARCHAR default rather than the requested type.
SqlColumnType SqlColumnType::Of(SQLSMALLINT sqlType) {
    for (const TypeEntry& entry : kTypes) {
        if (entry.sqlType == sqlType) return SqlColumnType{sqlType, entry.defaultSize, entry.defaultDigits};
    }
    return SqlColumnType{};
}

// The first row per type wins, so SQL_TYPE_TIMESTAMP is named TIMESTAMP, not DATETIME, and
// SQL_LONGVARCHAR is LONGVARCHAR, not TEXT.
std::string SqlColumnType::TypeName() const {
    for (const TypeEntry& entry : kTypes) {
        if (entry.sqlType == sqlType) return entry.name;
    }
    return "VARCHAR";
}

// This is the width of the text form. INTEGER is 10 digits plus a sign, and DECIMAL(10,2) gives
// 12, adding sign and point. Binary doubles columnSize because CharacterForm writes two hex digits
// per byte.
SQLLEN SqlColumnType::DisplaySize() const {
    switch (sqlType) {
    case SQL_BIT: return 1;
    case SQL_TINYINT: return 4;
    case SQL_SMALLINT: return 6;
    case SQL_INTEGER: return 11;
    case SQL_BIGINT: return 20;
    case SQL_REAL: return 14;
    case SQL_FLOAT:
    case SQL_DOUBLE: return 24;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return static_cast<SQLLEN>(columnSize) + 2;
    case SQL_TYPE_DATE: return 10;
    case SQL_TYPE_TIME: return 8;
    case SQL_TYPE_TIMESTAMP: return 19;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return static_cast<SQLLEN>(columnSize) * 2;
    default: return static_cast<SQLLEN>(columnSize);
    }
}

// DATE, TIME and TIMESTAMP give the sizes of the ODBC structs. Wide text counts two bytes per
// UTF-16 unit, so NVARCHAR(10) gives 20.
SQLLEN SqlColumnType::OctetLength() const {
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT: return 1;
    case SQL_SMALLINT: return 2;
    case SQL_INTEGER:
    case SQL_REAL: return 4;
    case SQL_BIGINT:
    case SQL_FLOAT:
    case SQL_DOUBLE: return 8;
    case SQL_TYPE_DATE: return 6;
    case SQL_TYPE_TIME: return 6;
    case SQL_TYPE_TIMESTAMP: return 16;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return static_cast<SQLLEN>(columnSize) * 2;
    default: return static_cast<SQLLEN>(columnSize);
    }
}

bool SqlColumnType::IsUnsigned() const { return sqlType == SQL_BIT || IsText() || IsWideText() || IsBinary(); }

bool SqlColumnType::IsText() const {
    return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR;
}

bool SqlColumnType::IsWideText() const {
    return sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR || sqlType == SQL_WLONGVARCHAR;
}

bool SqlColumnType::IsBinary() const {
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

SQLSMALLINT SqlColumnType::DefaultCType() const {
    switch (sqlType) {
    case SQL_BIT: return SQL_C_BIT;
    case SQL_TINYINT: return SQL_C_STINYINT;
    case SQL_SMALLINT: return SQL_C_SSHORT;
    case SQL_INTEGER: return SQL_C_SLONG;
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_TYPE_DATE: return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME: return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP: return SQL_C_TYPE_TIMESTAMP;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return SQL_C_WCHAR;
    default: return SQL_C_CHAR;  // texts, DECIMAL and NUMERIC
    }
}

}  // namespace verdanta_emulator
