// Entry points of a statement: statement text goes through the dialect
// rewrite, every other call to the real statement untouched.
#include "ForwardGuard.h"

using namespace verdanta_forward;

namespace {

// Runs `call` on the real driver with the real statement handle; a
// recording statement then notes what the caller received.
template <class Call, class Note>
SQLRETURN OnStatement(SQLHSTMT handle, Call&& call, Note&& note) {
    // The order is BeforeCall, then the real call, then the note with rc, then RaiseFailure. If
    // RaiseFailure throws, Forwarded reports SQL_ERROR even though the real call already ran and
    // its outputs were written.
    return Forwarded<ForwardStatement>(handle, [&](ForwardStatement& s) {
        StatementRecorder* recorder = s.Recorder();
        if (recorder) recorder->BeforeCall();
        const SQLRETURN rc = call(*s.Real(), s.RealStatement());
        if (recorder) {
            note(*recorder, rc);
            recorder->RaiseFailure();
        }
        return rc;
    });
}

template <class Call>
SQLRETURN OnStatement(SQLHSTMT handle, Call&& call) {
    // For calls whose result the recorder needs no note of beyond BeforeCall and RaiseFailure.
    return OnStatement(handle, std::forward<Call>(call), [](StatementRecorder&, SQLRETURN) {});
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    // Statement text goes through ForwardStatement, which traces the original text, rewrites the
    // dialect and records it before the real driver sees it.
    return Forwarded<ForwardStatement>(handle, [&](ForwardStatement& s) { return s.ExecDirect(TextArgument(text, length)); });
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    return Forwarded<ForwardStatement>(handle, [&](ForwardStatement& s) { return s.Prepare(TextArgument(text, length)); });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
    return Forwarded<ForwardStatement>(handle, [&](ForwardStatement& s) {
        StatementRecorder* recorder = s.Recorder();
        if (recorder) {
            // The first RaiseFailure comes before the real execute. If it throws, the prepared
            // statement is never run on the real driver.
            recorder->Executing();
            recorder->RaiseFailure();
        }
        const SQLRETURN rc = s.Real()->SQLExecute(s.RealStatement());
        if (recorder) {
            // The recorder is given the execute's result code. A second RaiseFailure can then fail
            // the call after the real driver has already executed it.
            recorder->Executed(rc);
            recorder->RaiseFailure();
        }
        return rc;
    });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
    // Parameter, column and row counts are passed through, and the recorder sees only the
    // surrounding BeforeCall and RaiseFailure.
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLNumParams(h, count); });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT io, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER value,
                                   SQLLEN capacity, SQLLEN* indicator) {
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) {
        // Parameter bindings are not noted by the recorder, unlike column bindings.
        return r.SQLBindParameter(h, number, io, cType, sqlType, size, digits, value, capacity, indicator);
    });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLRowCount(h, count); });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
    return OnStatement(
        handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLMoreResults(h); },
        [](StatementRecorder& recorder, SQLRETURN) { recorder.CursorClosed(); });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
    // A cancel is passed through with no note, so the recorder's cursor state is left as it was.
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLCancel(h); });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
    return OnStatement(
        handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLCloseCursor(h); },
        [](StatementRecorder& recorder, SQLRETURN) { recorder.CursorClosed(); });
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return OnStatement(
        handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLSetStmtAttr(h, attribute, value, length); },
        [&](StatementRecorder& recorder, SQLRETURN rc) { recorder.AttributeSet(rc, attribute, value); });
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                 SQLINTEGER* length) {
    return Forwarded<ForwardStatement>(handle, [&](ForwardStatement& s) -> SQLRETURN {
        // The real driver's descriptor handles would reach the driver
        // manager unwrapped; this driver has no descriptor entry points.
        if (attribute == SQL_ATTR_APP_ROW_DESC || attribute == SQL_ATTR_APP_PARAM_DESC ||
            attribute == SQL_ATTR_IMP_ROW_DESC || attribute == SQL_ATTR_IMP_PARAM_DESC) {
            throw verdanta_emulator::OdbcError("HY092", "Invalid attribute/option identifier: descriptors are not offered");
        }
        // Every other attribute is read straight from the real statement.
        return s.Real()->SQLGetStmtAttr(s.RealStatement(), attribute, value, capacity, length);
    });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLNumResultCols(h, count); });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT capacity,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) {
        return r.SQLDescribeCol(h, column, name, capacity, nameLength, type, size, digits, nullable);
    });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                  SQLSMALLINT capacity, SQLSMALLINT* textLength, SQLLEN* number) {
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) {
        return r.SQLColAttribute(h, column, field, text, capacity, textLength, number);
    });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value, SQLLEN capacity,
                             SQLLEN* indicator) {
    return OnStatement(
        handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLBindCol(h, column, cType, value, capacity, indicator); },
        [&](StatementRecorder& recorder, SQLRETURN rc) {
            // The caller's buffer, capacity and indicator pointers go to the recorder along with
            // rc, so later fetches can be matched to these bindings.
            recorder.ColumnBound(rc, column, cType, value, capacity, indicator);
        });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
    return OnStatement(
        handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLFetch(h); },
        [](StatementRecorder& recorder, SQLRETURN rc) { recorder.Fetched(rc); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
    return OnStatement(
        handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLFetchScroll(h, orientation, offset); },
        [](StatementRecorder& recorder, SQLRETURN rc) { recorder.Fetched(rc); });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value, SQLLEN capacity,
                             SQLLEN* indicator) {
    return OnStatement(
        handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLGetData(h, column, cType, value, capacity, indicator); },
        [&](StatementRecorder& recorder, SQLRETURN rc) {
            // The note runs after the real SQLGetData, so the recorder sees what was written into
            // value and indicator for this column.
            recorder.DataGot(rc, column, cType, value, capacity, indicator);
        });
}

SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                            SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* type,
                            SQLSMALLINT typeLength) {
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) {
        // Catalog calls pass their names untouched; only statement text goes through the dialect
        // rewrite.
        return r.SQLTables(h, catalog, catalogLength, schema, schemaLength, table, tableLength, type, typeLength);
    });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                             SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                             SQLSMALLINT columnLength) {
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) {
        return r.SQLColumns(h, catalog, catalogLength, schema, schemaLength, table, tableLength, column, columnLength);
    });
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT type) {
    // A type-info query is passed through like the catalog calls.
    return OnStatement(handle, [&](const RealDriver& r, SQLHSTMT h) { return r.SQLGetTypeInfo(h, type); });
}

}  // extern "C"
