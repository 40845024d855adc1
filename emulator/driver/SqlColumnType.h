// The ODBC description of a result column: SQL type, size and digits,
// derived from SQLite's declared column type or from the value itself.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace verdanta_emulator {

struct SqlColumnType {
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 255;
    SQLSMALLINT decimalDigits = 0;

    // Maps a declared type such as "VARCHAR(40)", "DOUBLE", "NVARCHAR(10)".
    // Unknown names map to SQL_VARCHAR.
    static SqlColumnType FromDeclared(const std::string& declared);
    // For expressions without a declared type: by SQLite storage class.
    static SqlColumnType FromStorageClass(int storageClass);
    static SqlColumnType Of(SQLSMALLINT sqlType);

    std::string TypeName() const;
    SQLLEN DisplaySize() const;
    SQLLEN OctetLength() const;
    bool IsUnsigned() const;
    bool IsText() const;
    bool IsWideText() const;
    bool IsBinary() const;
    // The C type SQL_C_DEFAULT stands for with this column.
    SQLSMALLINT DefaultCType() const;
};

}  // namespace verdanta_emulator
