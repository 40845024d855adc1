// Entry points that allocate and free handles and set environment attributes.
#include "ApiGuard.h"
#include "DriverConnection.h"
#include "DriverStatement.h"
#include "Environment.h"
#include "OdbcOutput.h"

#include <sqlext.h>

#include <memory>

using namespace verdanta_emulator;

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    // With no output pointer there is nowhere to put a handle and no handle to hold a diagnostic,
    // so the call fails with a bare SQL_ERROR. Otherwise *output starts as SQL_NULL_HANDLE, so
    // every failing path below leaves it null.
    if (!output) return SQL_ERROR;
    *output = SQL_NULL_HANDLE;
    HandleTable& table = HandleTable::Instance();
    switch (type) {
    // An environment has no parent handle, so it cannot go through Guarded, and an allocation
    // failure returns SQL_ERROR with no diagnostic record.
    case SQL_HANDLE_ENV:
        try {
            *output = table.Adopt(std::make_unique<Environment>());
            return SQL_SUCCESS;
        } catch (const std::bad_alloc&) {
            return SQL_ERROR;
        }
    case SQL_HANDLE_DBC:
        // The parent is only checked for being a live environment handle, and failures are
        // recorded on it; its state is not read.
        return Guarded<Environment>(input, HandleKind::Environment, [&](Environment&) -> SQLRETURN {
            *output = table.Adopt(std::make_unique<DriverConnection>());
            return SQL_SUCCESS;
        });
    case SQL_HANDLE_STMT:
        // The connection is checked before anything is allocated, so a throw from CheckAlive
        // leaves no statement behind. The new statement is attached to its connection so that
        // SQLFreeHandle can detach it again.
        return Guarded<DriverConnection>(input, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
            connection.CheckAlive();
            DriverStatement* statement = table.Adopt(std::make_unique<DriverStatement>(connection));
            connection.Attach(statement);
            *output = statement;
            return SQL_SUCCESS;
        });
    default:
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    HandleTable& table = HandleTable::Instance();
    switch (type) {
    case SQL_HANDLE_ENV:
        if (!table.Find<Environment>(handle, HandleKind::Environment)) return SQL_INVALID_HANDLE;
        table.Release(handle);
        return SQL_SUCCESS;
    case SQL_HANDLE_DBC:
        if (!table.Find<DriverConnection>(handle, HandleKind::Connection)) return SQL_INVALID_HANDLE;
        table.Release(handle);
        return SQL_SUCCESS;
    case SQL_HANDLE_STMT: {
        auto* statement = table.Find<DriverStatement>(handle, HandleKind::Statement);
        if (!statement) return SQL_INVALID_HANDLE;
        // Detach runs while the statement object still exists, before Release drops the handle, so
        // the connection is not left holding it.
        statement->Connection().Detach(statement);
        table.Release(handle);
        return SQL_SUCCESS;
    }
    default:
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
    // SQL_DROP destroys the handle, which cannot happen inside Guarded: Guarded writes the return
    // code into the object's diagnostics after the body returns, so the body must not free that
    // object.
    if (option == SQL_DROP) return SQLFreeHandle(SQL_HANDLE_STMT, handle);
    return Guarded<DriverStatement>(handle, HandleKind::Statement, [&](DriverStatement& statement) -> SQLRETURN {
        switch (option) {
        case SQL_CLOSE: statement.CloseCursor(); break;
        case SQL_UNBIND: statement.UnbindColumns(); break;
        case SQL_RESET_PARAMS: statement.ResetParameters(); break;
        default: throw OdbcError("HY092", "Invalid attribute/option identifier");
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    return Guarded<Environment>(handle, HandleKind::Environment, [&](Environment& env) -> SQLRETURN {
        // Integer attributes arrive in the pointer argument itself, so the pointer is turned back
        // into a number; SQL_OV_ODBC3 passed as a pointer reads back as 3. The version is stored
        // unchecked, SQL_ATTR_OUTPUT_NTS accepts only SQL_TRUE, and the two pooling attributes are
        // accepted and ignored.
        const auto number = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
        switch (attribute) {
        case SQL_ATTR_ODBC_VERSION: env.odbcVersion = number; return SQL_SUCCESS;
        case SQL_ATTR_OUTPUT_NTS:
            if (number != SQL_TRUE) throw OdbcError("HYC00", "Optional feature not implemented");
            return SQL_SUCCESS;
        case SQL_ATTR_CONNECTION_POOLING:
        case SQL_ATTR_CP_MATCH: return SQL_SUCCESS;
        default: throw OdbcError("HY092", "Invalid attribute/option identifier");
        }
    });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                SQLINTEGER* length) {
    return Guarded<Environment>(handle, HandleKind::Environment, [&](Environment& env) -> SQLRETURN {
        switch (attribute) {
        case SQL_ATTR_ODBC_VERSION: StoreValue<SQLINTEGER>(value, env.odbcVersion); break;
        case SQL_ATTR_OUTPUT_NTS: StoreValue<SQLINTEGER>(value, SQL_TRUE); break;
        default: throw OdbcError("HY092", "Invalid attribute/option identifier");
        }
        // Both answers are SQLINTEGER, so the length is always that type's size.
        if (length) *length = sizeof(SQLINTEGER);
        return SQL_SUCCESS;
    });
}

}  // extern "C"
