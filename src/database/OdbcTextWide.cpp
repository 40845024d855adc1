// The wide calls: UTF-8 is converted to UTF-16 on the way in and back on
// the way out, so no text meets the system's ANSI code page.
#include "database/OdbcText.h"

#include <algorithm>
#include <cstring>

#include "platform/Utf16Text.h"

namespace tessel {

namespace {

// Converts UTF-8 to UTF-16, then copies it unit by unit into SQLWCHAR and appends a zero. Callers
// pass units.size() - 1, which counts UTF-16 units rather than UTF-8 bytes: "é" is two bytes but
// one unit.
std::vector<SQLWCHAR> CallText(const std::string& text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    std::vector<SQLWCHAR> units(wide.begin(), wide.end());
    units.push_back(0);
    return units;
}

// Reads exactly length units, so units needs no terminator.
std::string TextOf(const SQLWCHAR* units, std::size_t length)
{
    return Utf16ToUtf8(std::u16string(units, units + length));
}

}  // namespace

SQLRETURN DriverConnectText(SQLHDBC connection, const std::string& connectionString)
{
    std::vector<SQLWCHAR> text = CallText(connectionString);
    // The driver manager may write the completed string back; it is not used.
    SQLWCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    // The wide call takes the completed-string buffer size in characters, so the array's byte size
    // is divided by the unit size.
    return SQLDriverConnectW(connection, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size() - 1), completed,
                             static_cast<SQLSMALLINT>(sizeof completed / sizeof completed[0]), &completedLength,
                             SQL_DRIVER_NOPROMPT);
}

SQLRETURN ExecDirectText(SQLHSTMT statement, const std::string& text)
{
    std::vector<SQLWCHAR> units = CallText(text);
    return SQLExecDirectW(statement, units.data(), static_cast<SQLINTEGER>(units.size() - 1));
}

SQLRETURN DiagnosticRecordText(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, std::string& sqlState,
                               SQLINTEGER& native, std::string& message)
{
    SQLWCHAR state[6] = {};
    SQLSMALLINT length = 0;
    std::vector<SQLWCHAR> text(SQL_MAX_MESSAGE_LENGTH + 1);
    SQLRETURN result = SQLGetDiagRecW(type, handle, number, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
    // Same reread as in the narrow form, with lengths counted in SQLWCHAR units rather than bytes.
    if (result == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
        text.resize(static_cast<std::size_t>(length) + 1);
        result = SQLGetDiagRecW(type, handle, number, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
    }
    const std::size_t textLength = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)),
                                                         text.size() - 1);
    // The state length is the position of the first zero among the first five units, or five when
    // there is none.
    const std::size_t stateLength = static_cast<std::size_t>(std::find(state, state + 5, SQLWCHAR{0}) - state);
    sqlState = TextOf(state, stateLength);
    message = TextOf(text.data(), textLength);
    return result;
}

SQLRETURN DescribeColumnType(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT& sqlType)
{
    SQLWCHAR name[256];
    SQLSMALLINT nameLength = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    // The name buffer length is given in characters, hence the division by the unit size.
    return SQLDescribeColW(statement, column, name, static_cast<SQLSMALLINT>(sizeof name / sizeof name[0]),
                           &nameLength, &sqlType, &size, &digits, &nullable);
}

SQLSMALLINT CharacterDataType()
{
    // Character columns are fetched as UTF-16 here. Each unit is sizeof(SQLWCHAR) bytes, and the
    // driver adds one unit as a terminator.
    return SQL_C_WCHAR;
}

std::size_t CharacterDataUnit()
{
    return sizeof(SQLWCHAR);
}

std::string CharacterDataToUtf8(const std::vector<unsigned char>& data)
{
    // The byte count is divided by the unit size, so a trailing partial unit is dropped. Each unit
    // is copied with memcpy because the byte vector gives no SQLWCHAR alignment. For example, 6
    // bytes with a 2-byte SQLWCHAR give 3 units.
    std::u16string text(data.size() / sizeof(SQLWCHAR), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        SQLWCHAR unit = 0;
        std::memcpy(&unit, data.data() + i * sizeof unit, sizeof unit);
        text[i] = static_cast<char16_t>(unit);
    }
    return Utf16ToUtf8(text);
}

}  // namespace tessel
