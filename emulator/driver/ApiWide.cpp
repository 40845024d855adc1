// The wide (UTF-16) entry points, which programs on Windows use to keep
// every character. Each is its narrow counterpart run in a WideTextScope:
// text arguments are read as UTF-16 and text results written as UTF-16, so
// no wide text meets the narrow character set. A driver manager that meets
// one wide entry point may send every call that has a wide form to it, so
// all of them are here.
#include "OdbcOutput.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

using namespace verdanta_emulator;

namespace {

// Only the pointer type changes. The bytes stay UTF-16, and the narrow entry points read or write
// them that way because the caller's WideTextScope tells them to.
SQLCHAR* Narrow(SQLWCHAR* text) {
    return reinterpret_cast<SQLCHAR*>(text);
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLConnectW(SQLHDBC handle, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* uid,
                              SQLSMALLINT uidLength, SQLWCHAR* pwd, SQLSMALLINT pwdLength) {
    // The scope is a local, so it lasts exactly as long as the narrow call. Calls whose text
    // arguments are SQLWCHAR buffers use WideCharacters, matching ODBC's count of their lengths in
    // characters. The lengths pass through unchanged.
    WideTextScope wide(TextForm::WideCharacters);
    return SQLConnect(handle, Narrow(dsn), dsnLength, Narrow(uid), uidLength, Narrow(pwd), pwdLength);
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC handle, SQLHWND window, SQLWCHAR* in, SQLSMALLINT inLength,
                                    SQLWCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength,
                                    SQLUSMALLINT completion) {
    WideTextScope wide(TextForm::WideCharacters);
    // The completed string comes back through out in UTF-16, with outCapacity counted in
    // characters as for the other WideCharacters calls.
    return SQLDriverConnect(handle, window, Narrow(in), inLength, Narrow(out), outCapacity, outLength, completion);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
    WideTextScope wide(TextForm::WideCharacters);
    // The statement text is handed over as UTF-16 bytes, and its length, in characters or SQL_NTS,
    // is passed as given.
    return SQLPrepare(handle, Narrow(text), length);
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
    WideTextScope wide(TextForm::WideCharacters);
    return SQLExecDirect(handle, Narrow(text), length);
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC handle, SQLWCHAR* in, SQLINTEGER inLength, SQLWCHAR* out,
                                SQLINTEGER capacity, SQLINTEGER* outLength) {
    WideTextScope wide(TextForm::WideCharacters);
    // Both the input text and the translated output are UTF-16 here.
    return SQLNativeSql(handle, Narrow(in), inLength, Narrow(out), capacity, outLength);
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT number, SQLWCHAR* name, SQLSMALLINT capacity,
                                  SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* columnSize,
                                  SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    WideTextScope wide(TextForm::WideCharacters);
    // The column name comes back in UTF-16; the other outputs are numbers.
    return SQLDescribeCol(handle, number, Narrow(name), capacity, nameLength, dataType, columnSize, decimalDigits,
                          nullable);
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT capacity, SQLSMALLINT* textLength, SQLLEN* numeric) {
    // SQLColAttributeW writes text into an untyped buffer whose capacity ODBC gives in bytes. For
    // that reason this call, and each one below that takes an SQLPOINTER, uses WideBytes instead
    // of WideCharacters.
    WideTextScope wide(TextForm::WideBytes);
    return SQLColAttribute(handle, number, field, text, capacity, textLength, numeric);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT capacity, SQLSMALLINT* length) {
    WideTextScope wide(TextForm::WideCharacters);
    // The SQLSTATE and message buffers are both written in UTF-16, and capacity applies to the
    // message.
    return SQLGetDiagRec(type, handle, record, Narrow(state), native, Narrow(message), capacity, length);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                   SQLPOINTER info, SQLSMALLINT capacity, SQLSMALLINT* length) {
    WideTextScope wide(TextForm::WideBytes);
    // A diagnostic field may be text or a number in the same untyped buffer, so the byte form is
    // used.
    return SQLGetDiagField(type, handle, record, field, info, capacity, length);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                              SQLSMALLINT* length) {
    WideTextScope wide(TextForm::WideBytes);
    return SQLGetInfo(handle, type, value, capacity, length);
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                     SQLINTEGER* length) {
    WideTextScope wide(TextForm::WideBytes);
    return SQLGetConnectAttr(handle, attribute, value, capacity, length);
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    WideTextScope wide(TextForm::WideBytes);
    // Setting an attribute also runs in the byte form, so a text attribute value is read as UTF-16
    // with its length in bytes.
    return SQLSetConnectAttr(handle, attribute, value, length);
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                  SQLINTEGER* length) {
    WideTextScope wide(TextForm::WideBytes);
    return SQLGetStmtAttr(handle, attribute, value, capacity, length);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    WideTextScope wide(TextForm::WideBytes);
    return SQLSetStmtAttr(handle, attribute, value, length);
}

}  // extern "C"
