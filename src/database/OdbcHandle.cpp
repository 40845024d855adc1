/*
 * Wraps ODBC handle allocation and release in a move-only owner, and turns failing ODBC return
 * codes into DatabaseError exceptions that carry the handle's diagnostic records. ReadDiagnostics
 * walks the records numbered from 1 until DiagnosticRecordText stops succeeding. For statement
 * handles it also records the row each one concerns. CheckOdbc calls it on failure; the
 * constructor calls it on the parent handle when allocation fails. A moved-from owner holds
 * SQL_NULL_HANDLE, so Reset, and the destructor through it, frees nothing for it.
 */
#include "database/OdbcHandle.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "database/DatabaseError.h"
#include "database/OdbcText.h"

namespace tessel {

std::vector<DiagnosticRecord> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::vector<DiagnosticRecord> records;
    // A null handle has no records, so an empty list is returned without calling the driver
    // manager.
    if (handle == SQL_NULL_HANDLE) {
        return records;
    }
    for (SQLSMALLINT number = 1;; ++number) {
        std::string state;
        SQLINTEGER native = 0;
        std::string text;
        if (!Succeeded(DiagnosticRecordText(type, handle, number, state, native, text))) {
            break;
        }
        records.push_back({std::move(state), static_cast<long>(native), std::move(text)});
        if (type == SQL_HANDLE_STMT) {
            SQLLEN row = 0;
            // A row number of zero or less means the record is not tied to a row, so row is left
            // as it was.
            if (Succeeded(SQLGetDiagField(type, handle, number, SQL_DIAG_ROW_NUMBER, &row, 0, nullptr)) && row > 0) {
                records.back().row = static_cast<long long>(row);
            }
        }
    }
    return records;
}

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type)
{
    const SQLRETURN result = SQLAllocHandle(type, parent, &handle_);
    if (!Succeeded(result)) {
        handle_ = SQL_NULL_HANDLE;
        // Allocation diagnostics live on the parent: the environment for a connection, and a
        // connection for anything else. For an environment the parent is SQL_NULL_HANDLE, so no
        // records are read.
        const SQLSMALLINT parentType = type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
        throw DatabaseError("SQLAllocHandle", ReadDiagnostics(parentType, parent));
    }
}

OdbcHandle::~OdbcHandle()
{
    Reset();
}

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, static_cast<SQLHANDLE>(SQL_NULL_HANDLE)))
{
}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept
{
    if (this != &other) {
        Reset();
        type_ = other.type_;
        handle_ = std::exchange(other.handle_, static_cast<SQLHANDLE>(SQL_NULL_HANDLE));
    }
    return *this;
}

void OdbcHandle::Reset() noexcept
{
    if (handle_ != SQL_NULL_HANDLE) {
        SQLFreeHandle(type_, handle_);
        handle_ = SQL_NULL_HANDLE;
    }
}

void CheckOdbc(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle, const char* operation)
{
    // SQL_NO_DATA passes, so callers can test for the end of data themselves.
    if (!Succeeded(result) && result != SQL_NO_DATA) {
        throw DatabaseError(operation, ReadDiagnostics(type, handle));
    }
}

void CheckOdbc(SQLRETURN result, const OdbcHandle& handle, const char* operation)
{
    CheckOdbc(result, handle.Type(), handle.Get(), operation);
}

}  // namespace tessel
