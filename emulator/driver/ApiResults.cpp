// Entry points that describe result columns and fetch rows.
#include "ApiGuard.h"
#include "DriverConnection.h"
#include "DriverStatement.h"
#include "OdbcOutput.h"

#include <sqlext.h>

using namespace verdanta_emulator;

namespace {

// Every statement entry point below goes through Guarded with the statement kind. A stale or
// wrong-kind handle therefore gives SQL_INVALID_HANDLE, and errors land in the statement's
// diagnostics.
template <class Body>
SQLRETURN OnStatement(SQLHSTMT handle, Body&& body) {
    return Guarded<DriverStatement>(handle, HandleKind::Statement, std::forward<Body>(body));
}

// Writes a text result through CopyText and turns a cut into 01004 with SQL_SUCCESS_WITH_INFO.
// With a null buffer the caller wants only the length, so no warning is raised.
SQLRETURN TextResult(DriverStatement& s, const std::string& text, SQLPOINTER buffer, SQLSMALLINT capacity,
                     SQLSMALLINT* length) {
    if (CopyText(text, buffer, capacity, length) && buffer) {
        s.Diag().Add("01004", "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// Gives the verbose type for SQL_DESC_TYPE: the three concise datetime types collapse to
// SQL_DATETIME, and DateTimeCode supplies the code that tells them apart. Other types are their
// own verbose form.
SQLSMALLINT VerboseType(SQLSMALLINT concise) {
    switch (concise) {
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: return SQL_DATETIME;
    default: return concise;
    }
}

// Returns zero for any non-datetime type, so callers can use the result both as a datetime test
// and as the code.
SQLSMALLINT DateTimeCode(SQLSMALLINT concise) {
    switch (concise) {
    case SQL_TYPE_DATE: return SQL_CODE_DATE;
    case SQL_TYPE_TIME: return SQL_CODE_TIME;
    case SQL_TYPE_TIMESTAMP: return SQL_CODE_TIMESTAMP;
    default: return 0;
    }
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        // The connection is checked before the count is written, so a failing check leaves *count
        // untouched.
        s.Connection().CheckAlive();
        if (count) *count = s.ColumnCount();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SQLCHAR* name, SQLSMALLINT capacity,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* columnSize,
                                 SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        // What a bad column number does is up to Column. Each numeric output is written only when
        // its pointer is given, and nullability is always reported as unknown. The name is written
        // last, so its truncation warning becomes the return value.
        const ResultColumn& column = s.Column(number);
        if (dataType) *dataType = column.type.sqlType;
        if (columnSize) *columnSize = column.type.columnSize;
        if (decimalDigits) *decimalDigits = column.type.decimalDigits;
        if (nullable) *nullable = SQL_NULLABLE_UNKNOWN;
        return TextResult(s, column.name, name, capacity, nameLength);
    });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                                  SQLSMALLINT capacity, SQLSMALLINT* textLength, SQLLEN* numeric) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        // The count needs no column, so it is answered before Column is called, and the column
        // number is ignored for these fields.
        if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
            if (numeric) *numeric = s.ColumnCount();
            return SQL_SUCCESS;
        }
        const ResultColumn& column = s.Column(number);
        const SqlColumnType& type = column.type;
        SQLLEN value = 0;
        switch (field) {
        case SQL_DESC_NAME:
        case SQL_COLUMN_NAME:
        case SQL_DESC_LABEL:
        // Label and base column name both give the result column's name. Schema and catalog names
        // are always empty.
        case SQL_DESC_BASE_COLUMN_NAME: return TextResult(s, column.name, text, capacity, textLength);
        case SQL_DESC_TABLE_NAME:
        case SQL_DESC_BASE_TABLE_NAME: return TextResult(s, column.tableName, text, capacity, textLength);
        case SQL_DESC_SCHEMA_NAME:
        case SQL_DESC_CATALOG_NAME: return TextResult(s, std::string(), text, capacity, textLength);
        case SQL_DESC_TYPE_NAME:
        case SQL_DESC_LOCAL_TYPE_NAME: return TextResult(s, type.TypeName(), text, capacity, textLength);
        case SQL_DESC_LITERAL_PREFIX:
        case SQL_DESC_LITERAL_SUFFIX:
            // Text, wide text and datetime columns are quoted with a single quote on both sides;
            // other types get an empty prefix and suffix.
            return TextResult(s, type.IsText() || type.IsWideText() || DateTimeCode(type.sqlType) ? "'" : "", text,
                              capacity, textLength);
        case SQL_DESC_CONCISE_TYPE: value = type.sqlType; break;
        case SQL_DESC_TYPE: value = VerboseType(type.sqlType); break;
        case SQL_DESC_DATETIME_INTERVAL_CODE: value = DateTimeCode(type.sqlType); break;
        case SQL_DESC_LENGTH:
        case SQL_DESC_PRECISION:
        case SQL_COLUMN_PRECISION: value = static_cast<SQLLEN>(type.columnSize); break;
        case SQL_COLUMN_LENGTH:
        // Octet length and display size come from the column type's own methods, not from
        // columnSize.
        case SQL_DESC_OCTET_LENGTH: value = type.OctetLength(); break;
        case SQL_DESC_SCALE:
        case SQL_COLUMN_SCALE: value = type.decimalDigits; break;
        case SQL_DESC_DISPLAY_SIZE: value = type.DisplaySize(); break;
        case SQL_DESC_NULLABLE:
        case SQL_COLUMN_NULLABLE: value = SQL_NULLABLE_UNKNOWN; break;
        case SQL_DESC_UNSIGNED: value = type.IsUnsigned() ? SQL_TRUE : SQL_FALSE; break;
        case SQL_DESC_FIXED_PREC_SCALE:
        case SQL_DESC_AUTO_UNIQUE_VALUE: value = SQL_FALSE; break;
        case SQL_DESC_CASE_SENSITIVE: value = type.IsText() || type.IsWideText() ? SQL_TRUE : SQL_FALSE; break;
        // Every column is reported as read-only and searchable, and as neither auto-unique nor
        // fixed-scale.
        case SQL_DESC_UPDATABLE: value = SQL_ATTR_READONLY; break;
        case SQL_DESC_SEARCHABLE: value = SQL_PRED_SEARCHABLE; break;
        case SQL_DESC_UNNAMED: value = column.name.empty() ? SQL_UNNAMED : SQL_NAMED; break;
        case SQL_DESC_NUM_PREC_RADIX:
            // The radix is 2 for the floating types, 0 where a radix has no meaning (text, binary,
            // datetime) and 10 for the rest. For example, an SQL_INTEGER column gets 10.
            value = (type.sqlType == SQL_DOUBLE || type.sqlType == SQL_FLOAT || type.sqlType == SQL_REAL) ? 2
                    : (type.IsText() || type.IsWideText() || type.IsBinary() || DateTimeCode(type.sqlType)) ? 0
                    : 10;
            break;
        // An unknown field fails with HY091, but only after Column has accepted the column number.
        default: throw OdbcError("HY091", "Invalid descriptor field identifier");
        }
        if (numeric) *numeric = value;
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER target,
                             SQLLEN bufferLength, SQLLEN* indicator) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        // A negative length is rejected before any binding changes.
        if (bufferLength < 0) throw OdbcError("HY090", "Invalid string or buffer length");
        // A null target unbinds the column.
        s.BindColumn(number, ColumnBinding{target ? cType : SQLSMALLINT(0), target, bufferLength, indicator});
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN { return s.Fetch(); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        // The cursor is forward-only, so any orientation other than SQL_FETCH_NEXT fails, and the
        // offset argument is never read.
        if (orientation != SQL_FETCH_NEXT) throw OdbcError("HY106", "Fetch type out of range: the cursor is forward-only");
        return s.Fetch();
    });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER target,
                             SQLLEN bufferLength, SQLLEN* indicator) {
    // Every argument passes unchanged to the statement's GetData.
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN { return s.GetData(number, cType, target, bufferLength, indicator); });
}

}  // extern "C"
