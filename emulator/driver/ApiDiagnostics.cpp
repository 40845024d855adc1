// Entry points that read diagnostic records. Reading never clears them.
#include "DriverStatement.h"
#include "HandleTable.h"
#include "OdbcOutput.h"

#include <sqlext.h>

using namespace verdanta_emulator;

namespace {

// Resolves a handle of the given ODBC type to its object. An unknown type, or a handle not
// registered under that kind, gives null and so SQL_INVALID_HANDLE.
HandleObject* FindAny(SQLSMALLINT type, SQLHANDLE handle) {
    HandleTable& table = HandleTable::Instance();
    switch (type) {
    case SQL_HANDLE_ENV: return table.Find<HandleObject>(handle, HandleKind::Environment);
    case SQL_HANDLE_DBC: return table.Find<HandleObject>(handle, HandleKind::Connection);
    case SQL_HANDLE_STMT: return table.Find<HandleObject>(handle, HandleKind::Statement);
    default: return nullptr;
    }
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT capacity, SQLSMALLINT* length) {
    HandleObject* object = FindAny(type, handle);
    if (!object) return SQL_INVALID_HANDLE;
    // Records are numbered from 1, and a negative capacity is an error before any record is read.
    if (record <= 0 || capacity < 0) return SQL_ERROR;
    const auto& records = object->Diag().Records();
    if (static_cast<size_t>(record) > records.size()) return SQL_NO_DATA;
    const DiagRecord& r = records[static_cast<size_t>(record) - 1];
    // The SQLSTATE buffer is taken as six characters, five plus the terminator, and its length is
    // not reported.
    CopyText(r.sqlState, state, 6, static_cast<SQLSMALLINT*>(nullptr));
    if (native) *native = r.nativeError;
    // Returns SQL_SUCCESS_WITH_INFO only when the message was cut short in a real buffer; a null
    // buffer just learns the length.
    return CopyText(r.message, message, capacity, length) && message ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER info, SQLSMALLINT capacity, SQLSMALLINT* length) {
    HandleObject* object = FindAny(type, handle);
    if (!object) return SQL_INVALID_HANDLE;
    const Diagnostics& diag = object->Diag();
    const auto& records = diag.Records();
    auto text = [&](const std::string& value) {
        return CopyText(value, info, capacity, length) && info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    };
    // Record 0 is the header: the record count, the last return code and statement row counts,
    // none of which need a record to exist.
    if (record == 0) {
        switch (field) {
        case SQL_DIAG_NUMBER: StoreValue<SQLINTEGER>(info, records.size()); return SQL_SUCCESS;
        case SQL_DIAG_RETURNCODE: StoreValue<SQLRETURN>(info, diag.ReturnCode()); return SQL_SUCCESS;
        case SQL_DIAG_ROW_COUNT:
        case SQL_DIAG_CURSOR_ROW_COUNT: {
            // Row counts exist only for statements; the cast relies on FindAny having matched the
            // Statement kind.
            if (type != SQL_HANDLE_STMT) return SQL_ERROR;
            StoreValue<SQLLEN>(info, static_cast<DriverStatement*>(object)->RowCount());
            return SQL_SUCCESS;
        }
        case SQL_DIAG_DYNAMIC_FUNCTION: return text(std::string());
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE: StoreValue<SQLINTEGER>(info, SQL_DIAG_UNKNOWN_STATEMENT); return SQL_SUCCESS;
        default: return SQL_ERROR;
        }
    }
    if (record < 0) return SQL_ERROR;
    // Asking past the last record gives SQL_NO_DATA rather than an error, so callers can loop
    // until it appears.
    if (static_cast<size_t>(record) > records.size()) return SQL_NO_DATA;
    const DiagRecord& r = records[static_cast<size_t>(record) - 1];
    switch (field) {
    case SQL_DIAG_SQLSTATE: return text(r.sqlState);
    case SQL_DIAG_MESSAGE_TEXT: return text(r.message);
    case SQL_DIAG_NATIVE: StoreValue<SQLINTEGER>(info, r.nativeError); return SQL_SUCCESS;
    case SQL_DIAG_CLASS_ORIGIN:
    // States of class IM come from ODBC itself; all others come from the SQL standard.
    case SQL_DIAG_SUBCLASS_ORIGIN: return text(r.sqlState.compare(0, 2, "IM") == 0 ? "ODBC 3.0" : "ISO 9075");
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: return text(std::string());
    // No record names a column, so the column number is always reported as unknown.
    case SQL_DIAG_COLUMN_NUMBER: StoreValue<SQLINTEGER>(info, SQL_COLUMN_NUMBER_UNKNOWN); return SQL_SUCCESS;
    case SQL_DIAG_ROW_NUMBER: StoreValue<SQLLEN>(info, r.rowNumber); return SQL_SUCCESS;
    default: return SQL_ERROR;
    }
}

}  // extern "C"
