// The frame of every ODBC entry point: find the handle (SQL_INVALID_HANDLE
// when it is not a live handle of the expected kind), clear its diagnostics,
// run the body, and turn any failure into a diagnostic record and SQL_ERROR.
// No exception leaves the driver.
#pragma once

#include "HandleTable.h"
#include "OdbcError.h"

#include <sql.h>

#include <new>

namespace verdanta_emulator {

template <class T, class Body>
SQLRETURN Guarded(SQLHANDLE handle, HandleKind kind, Body&& body) {
    T* object = HandleTable::Instance().Find<T>(handle, kind);
    if (!object) return SQL_INVALID_HANDLE;
    Diagnostics& diag = object->Diag();
    diag.Clear();
    SQLRETURN rc = SQL_ERROR;
    try {
        rc = body(*object);
    } catch (const OdbcError& error) {
        diag.Add(error.SqlState(), error.what());
    } catch (const std::bad_alloc&) {
        diag.Add("HY001", "Memory allocation error");
    } catch (const std::exception& error) {
        diag.Add("HY000", std::string("General error: ") + error.what());
    }
    diag.SetReturnCode(rc);
    return rc;
}

}  // namespace verdanta_emulator
