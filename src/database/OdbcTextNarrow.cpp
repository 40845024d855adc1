// The narrow calls: the driver manager passes UTF-8 through unchanged.
#include "database/OdbcText.h"

#include <algorithm>

namespace tessel {

namespace {

// Copies the UTF-8 bytes unchanged and adds a zero. Callers pass the length explicitly, so a zero
// byte inside the text is passed on rather than ending it.
std::vector<SQLCHAR> CallText(const std::string& text)
{
    std::vector<SQLCHAR> units(text.begin(), text.end());
    units.push_back('\0');
    return units;
}

}  // namespace

SQLRETURN DriverConnectText(SQLHDBC connection, const std::string& connectionString)
{
    std::vector<SQLCHAR> text = CallText(connectionString);
    // The driver manager may write the completed string back; it is not used.
    SQLCHAR completed[1024];
    // The driver manager may copy back up to 1024 bytes; completedLength is never read.
    SQLSMALLINT completedLength = 0;
    // The length is the UTF-8 byte count, which leaves out the added zero.
    return SQLDriverConnect(connection, nullptr, text.data(), static_cast<SQLSMALLINT>(connectionString.size()),
                            completed, static_cast<SQLSMALLINT>(sizeof completed), &completedLength,
                            SQL_DRIVER_NOPROMPT);
}

SQLRETURN ExecDirectText(SQLHSTMT statement, const std::string& text)
{
    std::vector<SQLCHAR> units = CallText(text);
    return SQLExecDirect(statement, units.data(), static_cast<SQLINTEGER>(text.size()));
}

SQLRETURN DiagnosticRecordText(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, std::string& sqlState,
                               SQLINTEGER& native, std::string& message)
{
    // Five state characters plus a terminator. It is zero-initialized so that a failed call still
    // yields an empty state string.
    SQLCHAR state[6] = {};
    SQLSMALLINT length = 0;
    // The first attempt uses a buffer of SQL_MAX_MESSAGE_LENGTH plus one byte for the terminator.
    std::vector<SQLCHAR> text(SQL_MAX_MESSAGE_LENGTH + 1);
    SQLRETURN result = SQLGetDiagRec(type, handle, number, state, &native, text.data(),
                                     static_cast<SQLSMALLINT>(text.size()), &length);
    // length reports the full message size without the terminator. When it reaches the buffer
    // size, the buffer is resized and the record read again. For example, with a 513-byte buffer a
    // reported length of 700 gives a 701-byte buffer.
    if (result == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
        text.resize(static_cast<std::size_t>(length) + 1);
        result = SQLGetDiagRec(type, handle, number, state, &native, text.data(),
                               static_cast<SQLSMALLINT>(text.size()), &length);
    }
    // Clamps a negative length to zero, and a length beyond the buffer to its size minus the
    // terminator, so the message never extends past what was written.
    const std::size_t textLength = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)),
                                                         text.size() - 1);
    // The state buffer always ends in a zero, so it is read up to the first zero.
    sqlState.assign(reinterpret_cast<const char*>(state));
    message.assign(reinterpret_cast<const char*>(text.data()), textLength);
    return result;
}

SQLRETURN DescribeColumnType(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT& sqlType)
{
    SQLCHAR name[256];
    SQLSMALLINT nameLength = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    // Only the type is wanted; the name goes into a 256-byte buffer and is discarded.
    return SQLDescribeCol(statement, column, name, sizeof name, &nameLength, &sqlType, &size, &digits, &nullable);
}

SQLSMALLINT CharacterDataType()
{
    // Character columns arrive as narrow text, which CharacterDataToUtf8 copies byte for byte.
    return SQL_C_CHAR;
}

std::size_t CharacterDataUnit()
{
    return 1;
}

std::string CharacterDataToUtf8(const std::vector<unsigned char>& data)
{
    return std::string(data.begin(), data.end());
}

}  // namespace tessel
