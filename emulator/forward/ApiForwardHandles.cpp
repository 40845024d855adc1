// Entry points that allocate and free handles, environment attributes and
// diagnostics.
#include "ForwardGuard.h"

using namespace verdanta_forward;

namespace {

// Only the three handle kinds are looked up; any other type yields null, which every caller turns
// into SQL_INVALID_HANDLE.
ForwardObject* FindAny(SQLSMALLINT type, SQLHANDLE handle) {
    HandleRegistry& registry = HandleRegistry::Instance();
    switch (type) {
    case SQL_HANDLE_ENV: return registry.Find<ForwardEnvironment>(handle);
    case SQL_HANDLE_DBC: return registry.Find<ForwardConnection>(handle);
    case SQL_HANDLE_STMT: return registry.Find<ForwardStatement>(handle);
    default: return nullptr;
    }
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    // The output is cleared first, so every failing path below leaves the caller holding a null
    // handle.
    if (!output) return SQL_ERROR;
    *output = SQL_NULL_HANDLE;
    HandleRegistry& registry = HandleRegistry::Instance();
    switch (type) {
    // An environment has no parent object to guard it, so it is made outside Forwarded, and only
    // an allocation failure is caught.
    case SQL_HANDLE_ENV:
        try {
            *output = registry.Adopt(std::make_unique<ForwardEnvironment>());
            return SQL_SUCCESS;
        } catch (const std::bad_alloc&) {
            return SQL_ERROR;
        }
    case SQL_HANDLE_DBC:
        // Runs inside the parent environment's frame, so an unknown input handle gives
        // SQL_INVALID_HANDLE and a failure is recorded on the environment.
        return Forwarded<ForwardEnvironment>(input, [&](ForwardEnvironment& environment) -> SQLRETURN {
            *output = registry.Adopt(std::make_unique<ForwardConnection>(environment));
            return SQL_SUCCESS;
        });
    case SQL_HANDLE_STMT:
        // The ForwardStatement constructor throws 08003 when the connection is not open and HY001
        // when the real driver gives no statement. Both end as diagnostics on the connection, with
        // *output left null.
        return Forwarded<ForwardConnection>(input, [&](ForwardConnection& connection) -> SQLRETURN {
            *output = registry.Adopt(std::make_unique<ForwardStatement>(connection));
            return SQL_SUCCESS;
        });
    default: return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    // Releasing a connection also frees its open statements; see HandleRegistry::Release.
    if (!FindAny(type, handle)) return SQL_INVALID_HANDLE;
    HandleRegistry::Instance().Release(handle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
    // SQL_DROP frees the whole statement, so it takes the same path as SQLFreeHandle, where the
    // destructor drops the recorder and the real statement.
    if (option == SQL_DROP) return SQLFreeHandle(SQL_HANDLE_STMT, handle);
    return Forwarded<ForwardStatement>(handle, [&](ForwardStatement& s) {
        StatementRecorder* recorder = s.Recorder();
        // The recorder hears of the call before it is made. After it, the recorder learns about a
        // closed cursor or unbound columns whatever rc the real driver returned.
        if (recorder) recorder->BeforeCall();
        const SQLRETURN rc = s.Real()->SQLFreeStmt(s.RealStatement(), option);
        if (recorder && option == SQL_CLOSE) recorder->CursorClosed();
        if (recorder && option == SQL_UNBIND) recorder->Unbound();
        return rc;
    });
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    return Forwarded<ForwardEnvironment>(handle, [&](ForwardEnvironment& environment) -> SQLRETURN {
        if (attribute == SQL_ATTR_ODBC_VERSION) {
            // The version arrives as an integer carried in the pointer value itself. It is kept so
            // that Connect can set it on the real environment.
            environment.odbcVersion = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
            return SQL_SUCCESS;
        }
        // These are accepted and ignored.
        if (attribute == SQL_ATTR_CONNECTION_POOLING || attribute == SQL_ATTR_CP_MATCH ||
            attribute == SQL_ATTR_OUTPUT_NTS) {
            return SQL_SUCCESS;
        }
        throw verdanta_emulator::OdbcError("HY092", "Invalid attribute/option identifier");
    });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                SQLINTEGER* length) {
    return Forwarded<ForwardEnvironment>(handle, [&](ForwardEnvironment& environment) -> SQLRETURN {
        SQLINTEGER answer = 0;
        if (attribute == SQL_ATTR_ODBC_VERSION) answer = environment.odbcVersion;
        else if (attribute == SQL_ATTR_OUTPUT_NTS) answer = SQL_TRUE;
        else if (attribute == SQL_ATTR_CONNECTION_POOLING) answer = SQL_CP_OFF;
        else throw verdanta_emulator::OdbcError("HY092", "Invalid attribute/option identifier");
        // The answer is always written as an SQLINTEGER, and the length reports its size.
        if (value) *static_cast<SQLINTEGER*>(value) = answer;
        if (length) *length = sizeof answer;
        return SQL_SUCCESS;
    });
}

// The driver's own records when the last call failed inside this driver,
// otherwise the real driver's records of the wrapped handle.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT capacity, SQLSMALLINT* length) {
    const ForwardObject* object = FindAny(type, handle);
    if (!object) return SQL_INVALID_HANDLE;
    // Record numbers start at 1. A negative capacity is rejected before any copying.
    if (record < 1 || capacity < 0) return SQL_ERROR;
    const auto& own = object->OwnDiagnostics();
    // Forwarded clears the own records at the start of each call. Any record present therefore
    // comes from the last call, and it hides the real driver's records.
    if (!own.empty()) {
        if (static_cast<size_t>(record) > own.size()) return SQL_NO_DATA;
        const OwnDiagnostic& d = own[static_cast<size_t>(record) - 1];
        // The state buffer is taken to hold six bytes, the five-character SQLSTATE plus its
        // terminator.
        if (state) CopyText(d.sqlState, state, 6, static_cast<SQLSMALLINT*>(nullptr));
        if (native) *native = 0;
        return CopyText(d.message, message, capacity, length) ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
    // A handle with no real counterpart, such as a connection never connected, has no further
    // records.
    if (!object->RealHandle()) return SQL_NO_DATA;
    return object->Real()->SQLGetDiagRec(type, object->RealHandle(), record, state, native, message, capacity, length);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER info, SQLSMALLINT capacity, SQLSMALLINT* length) {
    const ForwardObject* object = FindAny(type, handle);
    if (!object) return SQL_INVALID_HANDLE;
    const auto& own = object->OwnDiagnostics();
    // The driver's own records are also served when there is no real handle. A never-connected
    // handle therefore reports count 0 and SQL_SUCCESS.
    if (!own.empty() || !object->RealHandle()) {
        if (record == 0 && field == SQL_DIAG_NUMBER) {
            if (info) *static_cast<SQLINTEGER*>(info) = static_cast<SQLINTEGER>(own.size());
            return SQL_SUCCESS;
        }
        if (record == 0 && field == SQL_DIAG_RETURNCODE) {
            // Reports SQL_ERROR whenever any own record exists, and SQL_SUCCESS otherwise.
            if (info) *static_cast<SQLRETURN*>(info) = own.empty() ? SQL_SUCCESS : SQL_ERROR;
            return SQL_SUCCESS;
        }
        if (record < 1 || static_cast<size_t>(record) > own.size()) return SQL_NO_DATA;
        const OwnDiagnostic& d = own[static_cast<size_t>(record) - 1];
        switch (field) {
        case SQL_DIAG_SQLSTATE:
            return CopyText(d.sqlState, static_cast<SQLCHAR*>(info), capacity, length) ? SQL_SUCCESS_WITH_INFO
                                                                                       : SQL_SUCCESS;
        case SQL_DIAG_MESSAGE_TEXT:
            return CopyText(d.message, static_cast<SQLCHAR*>(info), capacity, length) ? SQL_SUCCESS_WITH_INFO
                                                                                      : SQL_SUCCESS;
        case SQL_DIAG_NATIVE:
            if (info) *static_cast<SQLINTEGER*>(info) = 0;
            return SQL_SUCCESS;
        // Own records carry only the state, the message and a native code of 0; any other field is
        // an error.
        default: return SQL_ERROR;
        }
    }
    return object->Real()->SQLGetDiagField(type, object->RealHandle(), record, field, info, capacity, length);
}

}  // extern "C"
