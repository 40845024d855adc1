// Entry points that connect, disconnect and handle connection attributes.
#include "ApiGuard.h"
#include "DriverConnection.h"
#include "OdbcOutput.h"

#include <sqlext.h>

using namespace verdanta_emulator;

namespace {

std::string SmallText(const SQLCHAR* text, SQLSMALLINT length) { return TextArgument(text, length); }

}  // namespace

extern "C" {

// Builds settings from the DSN, user and password, then connects; the body reports failure by
// throwing, never by returning an error code.
SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid, SQLSMALLINT uidLength,
                             SQLCHAR* pwd, SQLSMALLINT pwdLength) {
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        connection.Connect(ConnectionSettings::FromDsn(SmallText(dsn, dsnLength), SmallText(uid, uidLength),
                                                       SmallText(pwd, pwdLength)));
        return SQL_SUCCESS;
    });
}

// The connection is opened before the switch is checked, because the fault switches are read
// through the connection. On refusal it is closed again, so the failed call leaves the handle
// unconnected.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
    // There is no dialog to prompt with: every completion mode connects
    // with what the string and the DSN entry give, unless the
    // require_noprompt switch asks for the strictness of drivers that would
    // have to show one.
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        const std::string text = SmallText(in, inLength);
        connection.Connect(ConnectionSettings::FromConnectionString(text));
        if (completion != SQL_DRIVER_NOPROMPT && connection.Faults().Peek("require_noprompt")) {
            connection.Disconnect();
            throw OdbcError("IM008", "Dialog failed: the driver has no dialog to complete the connection with");
        }
        // The output string is the input text unchanged, not completed from the DSN entry;
        // truncation counts only when a buffer was given, and then adds 01004.
        if (CopyText(text, out, outCapacity, outLength) && out) {
            connection.Diag().Add("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        // Disconnecting a handle that is not connected is error 08003, not a no-op.
        // CheckDisconnect can still throw before the connection is dropped.
        if (!connection.Connected()) throw OdbcError("08003", "Connection not open");
        connection.CheckDisconnect();
        connection.Disconnect();
        return SQL_SUCCESS;
    });
}

// Only the eight listed attributes are accepted. The pointer argument carries the value itself and
// is kept as SQLULEN; any other attribute is HY092.
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        switch (attribute) {
        case SQL_ATTR_AUTOCOMMIT:
        case SQL_ATTR_LOGIN_TIMEOUT:
        case SQL_ATTR_CONNECTION_TIMEOUT:
        case SQL_ATTR_ACCESS_MODE:
        case SQL_ATTR_TXN_ISOLATION:
        case SQL_ATTR_QUIET_MODE:
        case SQL_ATTR_ODBC_CURSORS:
        case SQL_ATTR_PACKET_SIZE:
            // The file database has no transactions, packets or time-outs
            // of its own; the values are kept for SQLGetConnectAttr.
            connection.attributes[attribute] = reinterpret_cast<SQLULEN>(value);
            return SQL_SUCCESS;
        default: throw OdbcError("HY092", "Invalid attribute/option identifier");
        }
    });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                    SQLINTEGER* length) {
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        // A connection reads as dead both when it was dropped and when it is not open at all.
        if (attribute == SQL_ATTR_CONNECTION_DEAD) {
            StoreValue<SQLUINTEGER>(value, connection.Dropped() || !connection.Connected() ? SQL_CD_TRUE : SQL_CD_FALSE);
        } else if (attribute == SQL_ATTR_CURRENT_CATALOG) {
            // Returns early so the length stays as CopyText set it, instead of being overwritten
            // with the size of an integer.
            CopyText(std::string(), value, capacity, length);  // one database, no catalogs
            return SQL_SUCCESS;
        } else {
            // A stored value wins. Otherwise autocommit reads as on, access as read-write,
            // isolation as serializable and the two time-outs as 0. Settable attributes that were
            // never set, such as packet size, raise HY092.
            auto it = connection.attributes.find(attribute);
            SQLULEN stored = 0;
            if (it != connection.attributes.end()) stored = it->second;
            else if (attribute == SQL_ATTR_AUTOCOMMIT) stored = SQL_AUTOCOMMIT_ON;
            else if (attribute == SQL_ATTR_ACCESS_MODE) stored = SQL_MODE_READ_WRITE;
            else if (attribute == SQL_ATTR_TXN_ISOLATION) stored = SQL_TXN_SERIALIZABLE;
            else if (attribute != SQL_ATTR_LOGIN_TIMEOUT && attribute != SQL_ATTR_CONNECTION_TIMEOUT) {
                throw OdbcError("HY092", "Invalid attribute/option identifier");
            }
            StoreValue<SQLUINTEGER>(value, stored);
        }
        if (length) *length = sizeof(SQLUINTEGER);
        return SQL_SUCCESS;
    });
}

// A connection handle must still be alive before EndTransaction runs.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT) {
    // Every statement commits on its own (SQLite autocommit), so there is
    // never an open transaction to end.
    if (type == SQL_HANDLE_DBC) {
        return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
            connection.CheckAlive();
            connection.EndTransaction();
            return SQL_SUCCESS;
        });
    }
    // Any handle type other than a connection is looked up as an environment, and the call
    // succeeds without work when one is found.
    return HandleTable::Instance().Find<HandleObject>(handle, HandleKind::Environment) ? SQL_SUCCESS : SQL_INVALID_HANDLE;
}

}  // extern "C"
