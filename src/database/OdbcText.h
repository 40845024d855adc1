#pragma once

#include "database/OdbcApi.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tessel {

// The ODBC calls that carry text. The adapter's text is UTF-8 throughout;
// these calls hand it to the driver manager in the form its platform reads
// without loss: on Windows the wide calls in UTF-16 (the narrow ones would
// be read in the system's ANSI code page), elsewhere the narrow calls in
// UTF-8. Lengths are explicit, so no text is cut at a zero character.

SQLRETURN DriverConnectText(SQLHDBC connection, const std::string& connectionString);

SQLRETURN ExecDirectText(SQLHSTMT statement, const std::string& text);

// One diagnostic record; `message` and `sqlState` in UTF-8. A message longer
// than the first buffer is read again whole.
SQLRETURN DiagnosticRecordText(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, std::string& sqlState,
                               SQLINTEGER& native, std::string& message);

// The SQL type of a result column.
SQLRETURN DescribeColumnType(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT& sqlType);

// The C type in which character columns are fetched, the size of one of its
// units (the terminator the driver adds), and the UTF-8 text of data fetched
// in it.
SQLSMALLINT CharacterDataType();
std::size_t CharacterDataUnit();
std::string CharacterDataToUtf8(const std::vector<unsigned char>& data);

}  // namespace tessel
