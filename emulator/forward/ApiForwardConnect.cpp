// Entry points of a connection: connect through the data source's back end,
// everything else handed to the real connection untouched.
#include "ForwardGuard.h"

using namespace verdanta_forward;

namespace {

// Wraps a value in braces and doubles each '}', which is the form ParseConnectionString reads back
// as one value: "a}b" becomes "{a}}b}". Unlike QuotedValue it always braces, so a data source name
// holding ';' or '=' cannot split into extra keys.
std::string BracedValue(const std::string& value) {
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}') quoted += '}';
    }
    return quoted + "}";
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid, SQLSMALLINT uidLength,
                             SQLCHAR* pwd, SQLSMALLINT pwdLength) {
    return Forwarded<ForwardConnection>(handle, [&](ForwardConnection& connection) {
        // Both connect entry points go through ForwardConnection::Connect and BackendSettings.
        // This one builds a connection string for it, leaving out an empty user or password so
        // that BackendOptions still supply them. For example, dsn "pg", uid "u" and an empty pwd
        // give "DSN={pg};UID={u}".
        std::string text = "DSN=" + BracedValue(TextArgument(dsn, dsnLength));
        const std::string user = TextArgument(uid, uidLength), password = TextArgument(pwd, pwdLength);
        if (!user.empty()) text += ";UID=" + BracedValue(user);
        if (!password.empty()) text += ";PWD=" + BracedValue(password);
        return connection.Connect(text);
    });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT) {
    // There is no dialog: every completion mode connects with what the
    // string and the data source give. The completed string is the caller's
    // own, which names this data source rather than the real driver's keys.
    return Forwarded<ForwardConnection>(handle, [&](ForwardConnection& connection) -> SQLRETURN {
        const std::string text = TextArgument(in, inLength);
        SQLRETURN rc = connection.Connect(text);
        // The "&& out" matters because CopyText also returns true when there is no buffer but the
        // text is non-empty. So only a real buffer that is too small turns a successful connect
        // into SQL_SUCCESS_WITH_INFO. With capacity 10 and a 20-character string, 9 characters are
        // copied, *outLength becomes 20, and rc becomes info.
        if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && CopyText(text, out, outCapacity, outLength) && out) {
            rc = SQL_SUCCESS_WITH_INFO;
        }
        return rc;
    });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
    return Forwarded<ForwardConnection>(handle, [&](ForwardConnection& connection) { return connection.Disconnect(); });
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return Forwarded<ForwardConnection>(handle, [&](ForwardConnection& connection) {
        return connection.SetAttribute(attribute, value, length);
    });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                    SQLINTEGER* length) {
    return Forwarded<ForwardConnection>(handle, [&](ForwardConnection& connection) {
        return connection.GetAttribute(attribute, value, capacity, length);
    });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    if (type == SQL_HANDLE_ENV) {
        // An environment here keeps no list of its connections, so an environment-wide commit or
        // rollback only checks that the handle is a known environment. It then reports success
        // without reaching any real connection.
        return HandleRegistry::Instance().Find<ForwardEnvironment>(handle) ? SQL_SUCCESS : SQL_INVALID_HANDLE;
    }
    return Forwarded<ForwardConnection>(handle, [&](ForwardConnection& connection) {
        // RealConnection throws 08003 when not connected, and Forwarded turns that into SQL_ERROR
        // with a diagnostic on this connection.
        return connection.Real()->SQLEndTran(SQL_HANDLE_DBC, connection.RealConnection(), completion);
    });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                             SQLSMALLINT* length) {
    return Forwarded<ForwardConnection>(handle, [&](ForwardConnection& connection) {
        return connection.Real()->SQLGetInfo(connection.RealConnection(), type, value, capacity, length);
    });
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC handle, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER capacity,
                               SQLINTEGER* outLength) {
    return Forwarded<ForwardConnection>(handle, [&](ForwardConnection& connection) -> SQLRETURN {
        // Uses the same rewrite and target as statement execution, so the caller sees the text the
        // real driver would receive.
        const std::string native =
            verdanta_emulator::RewriteDialect(TextArgument(in, inLength), connection.Target()).sql;
        if (CopyText(native, out, capacity, outLength)) {
            // *outLength already holds the full rewritten length, so the caller can retry with a
            // larger buffer.
            connection.AddDiagnostic("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    });
}

}  // extern "C"
