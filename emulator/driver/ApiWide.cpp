// The wide (UTF-16) entry points that programs on Windows use to keep every
// character: connect, run statements, describe columns and read diagnostics.
// Each converts its text to and from UTF-8 and does what its narrow
// counterpart does; wide text never meets the narrow character set.
#include "ApiGuard.h"
#include "ConnectByString.h"
#include "DriverConnection.h"
#include "DriverStatement.h"
#include "ValueConverter.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <string>

using namespace verdanta_emulator;

namespace {

// Wide text arguments arrive with a length in characters or SQL_NTS.
std::string WideArgument(const SQLWCHAR* text, SQLINTEGER length) {
    if (!text || (length < 0 && length != SQL_NTS)) return std::string();
    size_t count = static_cast<size_t>(length);
    if (length == SQL_NTS) {
        count = 0;
        while (text[count] != 0) ++count;
    }
    return Utf16ToUtf8(std::u16string(text, text + count));
}

// Copies UTF-8 text as UTF-16 into a buffer of `capacity` characters,
// never splitting a surrogate pair, always terminated. Stores the full
// length in characters in *length when given. True when the text was cut.
template <class LengthType>
bool CopyWideText(const std::string& utf8, SQLWCHAR* buffer, SQLLEN capacity, LengthType* length) {
    const std::u16string text = Utf8ToUtf16(utf8);
    if (length) *length = static_cast<LengthType>(text.size());
    if (!buffer || capacity <= 0) return !text.empty();
    size_t n = std::min(static_cast<size_t>(capacity) - 1, text.size());
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    return n < text.size();
}

template <class Body>
SQLRETURN OnStatement(SQLHSTMT handle, Body&& body) {
    return Guarded<DriverStatement>(handle, HandleKind::Statement, std::forward<Body>(body));
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLConnectW(SQLHDBC handle, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* uid,
                              SQLSMALLINT uidLength, SQLWCHAR* pwd, SQLSMALLINT pwdLength) {
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        connection.Connect(ConnectionSettings::FromDsn(WideArgument(dsn, dsnLength), WideArgument(uid, uidLength),
                                                       WideArgument(pwd, pwdLength)));
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC handle, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out,
                                    SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
    return ConnectByString(handle, WideArgument(in, inLength), completion, [&](const std::string& completed) {
        return CopyWideText(completed, out, outCapacity, outLength) && out;
    });
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        s.Prepare(WideArgument(text, length));
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        s.ExecDirect(WideArgument(text, length));
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT number, SQLWCHAR* name, SQLSMALLINT capacity,
                                  SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* columnSize,
                                  SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        const ResultColumn& column = s.Column(number);
        if (dataType) *dataType = column.type.sqlType;
        if (columnSize) *columnSize = column.type.columnSize;
        if (decimalDigits) *decimalDigits = column.type.decimalDigits;
        if (nullable) *nullable = SQL_NULLABLE_UNKNOWN;
        if (CopyWideText(column.name, name, capacity, nameLength) && name) {
            s.Diag().Add("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    });
}

// Reading never clears the records.
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT capacity, SQLSMALLINT* length) {
    HandleObject* object = FindDiagnosticsOwner(type, handle);
    if (!object) return SQL_INVALID_HANDLE;
    if (record <= 0 || capacity < 0) return SQL_ERROR;
    const auto& records = object->Diag().Records();
    if (static_cast<size_t>(record) > records.size()) return SQL_NO_DATA;
    const DiagRecord& r = records[static_cast<size_t>(record) - 1];
    CopyWideText(r.sqlState, state, 6, static_cast<SQLSMALLINT*>(nullptr));
    if (native) *native = r.nativeError;
    return CopyWideText(r.message, message, capacity, length) && message ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // extern "C"
