// Entry points that prepare and run statements, bind parameters and handle
// statement attributes.
#include "ApiGuard.h"
#include "DialectRewriter.h"
#include "DriverConnection.h"
#include "DriverStatement.h"
#include "OdbcOutput.h"

#include <sqlext.h>

using namespace verdanta_emulator;

namespace {

// Runs a body on the DriverStatement behind a statement handle, through the same Guarded path the
// connection entry points use.
template <class Body>
SQLRETURN OnStatement(SQLHSTMT handle, Body&& body) {
    return Guarded<DriverStatement>(handle, HandleKind::Statement, std::forward<Body>(body));
}

// Names the attributes a test may refuse through the refuse_attribute switch; any other attribute
// gives null and can never be refused.
const char* AttributeName(SQLINTEGER attribute) {
    switch (attribute) {
    case SQL_ATTR_QUERY_TIMEOUT: return "SQL_ATTR_QUERY_TIMEOUT";
    case SQL_ATTR_ROW_ARRAY_SIZE: return "SQL_ATTR_ROW_ARRAY_SIZE";
    case SQL_ROWSET_SIZE: return "SQL_ROWSET_SIZE";
    case SQL_ATTR_ROW_BIND_TYPE: return "SQL_ATTR_ROW_BIND_TYPE";
    case SQL_ATTR_ROWS_FETCHED_PTR: return "SQL_ATTR_ROWS_FETCHED_PTR";
    case SQL_ATTR_ROW_STATUS_PTR: return "SQL_ATTR_ROW_STATUS_PTR";
    case SQL_ATTR_ROW_BIND_OFFSET_PTR: return "SQL_ATTR_ROW_BIND_OFFSET_PTR";
    case SQL_ATTR_CURSOR_TYPE: return "SQL_ATTR_CURSOR_TYPE";
    case SQL_ATTR_CONCURRENCY: return "SQL_ATTR_CONCURRENCY";
    default: return nullptr;
    }
}

// A driver that does not implement an attribute, when a test asks for one.
void CheckRefused(DriverStatement& s, SQLINTEGER attribute) {
    const char* name = AttributeName(attribute);
    if (!name) return;
    // The switches are refreshed before each lookup. A refusal's own SQLSTATE and message replace
    // HYC00 and the default text when they are set.
    FaultSwitches& faults = s.Connection().Faults();
    faults.Refresh();
    if (auto refusal = faults.PeekNamed("refuse_attribute", name)) {
        throw OdbcError(refusal->sqlState.empty() ? "HYC00" : refusal->sqlState,
                        refusal->message.empty() ? std::string("Optional feature not implemented: ") + name
                                                 : refusal->message);
    }
}

}  // namespace

extern "C" {

// SQLPrepare, SQLExecute and SQLExecDirect only forward to the statement; the SQL text is taken
// with the caller's ODBC length.
SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        s.Prepare(TextArgument(text, length));
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        s.Execute();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        s.ExecDirect(TextArgument(text, length));
        return SQL_SUCCESS;
    });
}

// A null count pointer is accepted, and nothing is written.
SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        if (count) *count = s.ParameterCount();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN, SQLSMALLINT, SQLPOINTER value, SQLLEN bufferLength,
                                   SQLLEN* indicator) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        if (direction != SQL_PARAM_INPUT) throw OdbcError("HYC00", "Optional feature not implemented: output parameters");
        // Data at execution shows in the indicator as SQL_DATA_AT_EXEC or as
        // SQL_LEN_DATA_AT_EXEC(n), which is -100 - n; for n = 10 that is -110, at or below the
        // offset, so it is refused. The indicator is read only here, at bind time.
        if (indicator && (*indicator == SQL_DATA_AT_EXEC || *indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET)) {
            throw OdbcError("HYC00", "Optional feature not implemented: data at execution");
        }
        // Column size and decimal digits are ignored. The binding keeps the caller's pointers, so
        // those buffers must stay valid until the statement executes.
        s.BindParameter(number, ParameterBinding{cType, sqlType, value, bufferLength, indicator});
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        if (count) *count = s.RowCount();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
    // One statement yields at most one result set.
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        // Closes the cursor so the statement can run again, then reports that no further result
        // set exists.
        s.Connection().CheckAlive();
        s.CloseCursor();
        return SQL_NO_DATA;
    });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        s.Cancel();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        s.CloseCursor();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC handle, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER capacity,
                               SQLINTEGER* outLength) {
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        connection.CheckAlive();
        // The rewritten text is what the caller gets back; if it does not fit, 01004 is added to
        // the connection's diagnostics.
        const std::string native = RewriteDialect(TextArgument(in, inLength)).sql;
        if (CopyText(native, out, capacity, outLength) && out) {
            connection.Diag().Add("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        const auto number = reinterpret_cast<SQLULEN>(value);
        // The refusal check runs before any validation, so a refused attribute fails whatever
        // value is passed.
        CheckRefused(s, attribute);
        switch (attribute) {
        case SQL_ATTR_QUERY_TIMEOUT: s.queryTimeout = number; break;
        case SQL_ATTR_ROW_ARRAY_SIZE:
        case SQL_ROWSET_SIZE:
            // A row array of zero rows is rejected; both attribute names set the same rowArraySize
            // field.
            if (number == 0) throw OdbcError("HY024", "Invalid attribute value");
            s.rowArraySize = number;
            break;
        case SQL_ATTR_ROW_BIND_TYPE: s.rowBindType = number; break;
        // Pointer attributes keep the caller's address, not a copy of what it points to.
        case SQL_ATTR_ROWS_FETCHED_PTR: s.rowsFetched = static_cast<SQLULEN*>(value); break;
        case SQL_ATTR_ROW_STATUS_PTR: s.rowStatus = static_cast<SQLUSMALLINT*>(value); break;
        case SQL_ATTR_ROW_BIND_OFFSET_PTR: s.bindOffset = static_cast<SQLULEN*>(value); break;
        case SQL_ATTR_CURSOR_TYPE:
            // Other cursor types are not stored: the call succeeds with info 01S02 and the cursor
            // stays forward-only.
            if (number != SQL_CURSOR_FORWARD_ONLY) {
                s.Diag().Add("01S02", "Option value changed: the cursor is forward-only");
                return SQL_SUCCESS_WITH_INFO;
            }
            break;
        case SQL_ATTR_CONCURRENCY:
            if (number != SQL_CONCUR_READ_ONLY) {
                s.Diag().Add("01S02", "Option value changed: the cursor is read-only");
                return SQL_SUCCESS_WITH_INFO;
            }
            break;
        // No-scan and retrieve-data are accepted and ignored; bookmarks are accepted only when
        // turned off.
        case SQL_ATTR_NOSCAN:
        case SQL_ATTR_RETRIEVE_DATA:
        case SQL_ATTR_USE_BOOKMARKS:
            if (attribute == SQL_ATTR_USE_BOOKMARKS && number != SQL_UB_OFF) {
                throw OdbcError("HYC00", "Optional feature not implemented: bookmarks");
            }
            break;
        // Any other attribute is HY092 when set, including ones SQLGetStmtAttr can report.
        default: throw OdbcError("HY092", "Invalid attribute/option identifier");
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                 SQLINTEGER* length) {
    return OnStatement(handle, [&](DriverStatement& s) -> SQLRETURN {
        // Unlike most entry points here, a null value pointer is an error (HY009), since every
        // attribute is written through it.
        if (!value) throw OdbcError("HY009", "Invalid use of null pointer");
        switch (attribute) {
        case SQL_ATTR_QUERY_TIMEOUT: StoreValue<SQLULEN>(value, s.queryTimeout); break;
        case SQL_ATTR_ROW_ARRAY_SIZE:
        case SQL_ROWSET_SIZE: StoreValue<SQLULEN>(value, s.rowArraySize); break;
        case SQL_ATTR_ROW_BIND_TYPE: StoreValue<SQLULEN>(value, s.rowBindType); break;
        case SQL_ATTR_ROWS_FETCHED_PTR: StoreValue<SQLULEN*>(value, s.rowsFetched); break;
        case SQL_ATTR_ROW_STATUS_PTR: StoreValue<SQLUSMALLINT*>(value, s.rowStatus); break;
        case SQL_ATTR_ROW_BIND_OFFSET_PTR: StoreValue<SQLULEN*>(value, s.bindOffset); break;
        // Cursor type and concurrency come from fields that SQLSetStmtAttr here never changes,
        // since it only accepts forward-only, read-only values without storing them.
        case SQL_ATTR_CURSOR_TYPE: StoreValue<SQLULEN>(value, s.cursorType); break;
        case SQL_ATTR_CONCURRENCY: StoreValue<SQLULEN>(value, s.concurrency); break;
        // Scrollability, sensitivity, bookmarks and row number are fixed answers for a
        // forward-only, read-only cursor.
        case SQL_ATTR_CURSOR_SCROLLABLE: StoreValue<SQLULEN>(value, SQL_NONSCROLLABLE); break;
        case SQL_ATTR_CURSOR_SENSITIVITY: StoreValue<SQLULEN>(value, SQL_INSENSITIVE); break;
        case SQL_ATTR_USE_BOOKMARKS: StoreValue<SQLULEN>(value, SQL_UB_OFF); break;
        case SQL_ATTR_ROW_NUMBER: StoreValue<SQLULEN>(value, 0); break;
        default: throw OdbcError("HY092", "Invalid attribute/option identifier");
        }
        // The reported length is the size of SQLULEN for every attribute, pointers included.
        if (length) *length = sizeof(SQLULEN);
        return SQL_SUCCESS;
    });
}

}  // extern "C"
