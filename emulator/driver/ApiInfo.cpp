// SQLGetInfo: what the driver tells applications and the driver manager
// about itself.
#include "ApiGuard.h"
#include "DriverConnection.h"
#include "DriverInfoTypes.h"
#include "OdbcOutput.h"

#include <sqlext.h>

using namespace verdanta_emulator;

namespace {

// One answer to SQLGetInfo, either text or a number. For a number, size says whether the caller's
// buffer receives a 2-byte SQLUSMALLINT or a 4-byte SQLUINTEGER. The numeric fields of a text
// answer go unused.
struct Info {
    bool isText = false;
    std::string text;
    SQLUINTEGER number = 0;
    int size = 4;  // bytes of a numeric answer: 2 or 4
};

// The three builders set isText and size together, so a Small answer is always written as 2 bytes
// and an Integer one as 4. The info code decides which width the caller expects.
Info Text(const std::string& value) { return Info{true, value, 0, 0}; }
Info Small(SQLUSMALLINT value) { return Info{false, std::string(), value, 2}; }
Info Integer(SQLUINTEGER value) { return Info{false, std::string(), value, 4}; }

// Maps an information type to its answer. The DSN, database and user name come from the
// connection's settings, so they show what the last connect read; the other answers are fixed. A
// type not listed throws HY096 naming its number, which Guarded records on the connection.
Info Lookup(SQLUSMALLINT type, const DriverConnection& connection) {
    switch (type) {
    case SQL_DRIVER_NAME: return Text("libverdanta_emulator.so");
    case SQL_DRIVER_VER: return Text("01.00.0000");
    case SQL_DRIVER_ODBC_VER: return Text("03.00");
    case SQL_ODBC_VER: return Text("03.52.0000");
    case SQL_DBMS_NAME: return Text("Verdanta Emulator");
    // The DBMS version appends the version string of the linked SQLite library to the driver's own
    // version.
    case SQL_DBMS_VER: return Text(std::string("01.00.0000 SQLite ") + sqlite3_libversion());
    case SQL_DATA_SOURCE_NAME: return Text(connection.Settings().dsn);
    case SQL_DATABASE_NAME: return Text(connection.Settings().database);
    case SQL_SERVER_NAME: return Text("Verdanta Emulator");
    case SQL_USER_NAME: return Text(connection.Settings().uid);
    case SQL_XOPEN_CLI_YEAR: return Text("1995");
    case SQL_DESCRIBE_PARAMETER: return Text("N");
    case SQL_NEED_LONG_DATA_LEN: return Text("N");
    case SQL_DATA_SOURCE_READ_ONLY: return Text("N");
    case SQL_ACCESSIBLE_TABLES: return Text("Y");
    case SQL_ACCESSIBLE_PROCEDURES: return Text("N");
    case SQL_IDENTIFIER_QUOTE_CHAR: return Text("\"");
    case SQL_SEARCH_PATTERN_ESCAPE: return Text("\\");
    case SQL_CATALOG_NAME_SEPARATOR: return Text(".");
    case SQL_CATALOG_TERM: return Text("");
    case SQL_SCHEMA_TERM: return Text("schema");
    case SQL_TABLE_TERM: return Text("table");
    case SQL_PROCEDURE_TERM: return Text("");
    case SQL_SPECIAL_CHARACTERS: return Text("");
    case SQL_COLUMN_ALIAS: return Text("Y");
    case SQL_ORDER_BY_COLUMNS_IN_SELECT: return Text("N");
    case SQL_MULT_RESULT_SETS: return Text("N");
    case SQL_MULTIPLE_ACTIVE_TXN: return Text("Y");
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG: return Text("Y");
    // Words the application should treat as keywords in addition to the standard ones.
    case SQL_KEYWORDS: return Text("TOP,N_PARAM,D_PARAM,REPLICATE_ID");
    // For the SQL_MAX_ limits here and below, ODBC reads zero as no limit or unknown.
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    case SQL_MAX_DRIVER_CONNECTIONS: return Small(0);
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN: return Small(255);
    case SQL_TXN_CAPABLE: return Small(SQL_TC_NONE);
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR: return Small(SQL_CB_PRESERVE);
    case SQL_CONCAT_NULL_BEHAVIOR: return Small(SQL_CB_NULL);
    case SQL_NULL_COLLATION: return Small(SQL_NC_LOW);
    case SQL_IDENTIFIER_CASE: return Small(SQL_IC_MIXED);
    case SQL_QUOTED_IDENTIFIER_CASE: return Small(SQL_IC_SENSITIVE);
    case SQL_CORRELATION_NAME: return Small(SQL_CN_ANY);
    case SQL_GROUP_BY: return Small(SQL_GB_GROUP_BY_CONTAINS_SELECT);
    case SQL_NON_NULLABLE_COLUMNS: return Small(SQL_NNC_NON_NULL);
    case SQL_FILE_USAGE: return Small(SQL_FILE_NOT_SUPPORTED);
    case SQL_ODBC_API_CONFORMANCE: return Small(SQL_OAC_LEVEL1);
    case SQL_ODBC_SQL_CONFORMANCE: return Small(SQL_OSC_MINIMUM);
    case SQL_ACTIVE_ENVIRONMENTS: return Small(0);
    case SQL_GETDATA_EXTENSIONS: return Integer(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND);
    case SQL_ODBC_INTERFACE_CONFORMANCE: return Integer(SQL_OIC_CORE);
    case SQL_SQL_CONFORMANCE: return Integer(SQL_SC_SQL92_ENTRY);
    case SQL_ASYNC_MODE: return Integer(SQL_AM_NONE);
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS: return Integer(0);
    case SQL_DEFAULT_TXN_ISOLATION: return Integer(SQL_TXN_SERIALIZABLE);
    case SQL_TXN_ISOLATION_OPTION: return Integer(SQL_TXN_SERIALIZABLE);
    case SQL_SCROLL_OPTIONS: return Integer(SQL_SO_FORWARD_ONLY);
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    // Zero for the dynamic, keyset and static cursor attributes matches SQL_SCROLL_OPTIONS, which
    // offers forward-only cursors alone.
    case SQL_STATIC_CURSOR_ATTRIBUTES2: return Integer(0);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1: return Integer(SQL_CA1_NEXT);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2: return Integer(SQL_CA2_READ_ONLY_CONCURRENCY);
    case SQL_BATCH_SUPPORT:
    case SQL_BATCH_ROW_COUNT:
    case SQL_PARAM_ARRAY_ROW_COUNTS:
    case SQL_PARAM_ARRAY_SELECTS:
    case SQL_BOOKMARK_PERSISTENCE:
    case SQL_POS_OPERATIONS:
    case SQL_STATIC_SENSITIVITY:
    case SQL_LOCK_TYPES:
    case SQL_CONVERT_FUNCTIONS:
    case SQL_TIMEDATE_FUNCTIONS:
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_STRING_FUNCTIONS:
    case SQL_NUMERIC_FUNCTIONS: return Integer(0);
    case SQL_AGGREGATE_FUNCTIONS: return Integer(SQL_AF_ALL);
    case SQL_MAX_STATEMENT_LEN:
    case SQL_MAX_ROW_SIZE:
    case SQL_MAX_CHAR_LITERAL_LEN:
    case SQL_MAX_BINARY_LITERAL_LEN: return Integer(0);
    // A driver-specific information type: the number DriverConnection::LiveCount reports at the
    // moment of the call, narrowed to SQLUINTEGER.
    case kInfoLiveConnections: return Integer(static_cast<SQLUINTEGER>(DriverConnection::LiveCount()));
    default: throw OdbcError("HY096", "Information type out of range: " + std::to_string(type));
    }
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                             SQLSMALLINT* length) {
    return Guarded<DriverConnection>(handle, HandleKind::Connection, [&](DriverConnection& connection) -> SQLRETURN {
        const Info info = Lookup(type, connection);
        if (info.isText) {
            // A truncated text answer gives 01004 only when a buffer was supplied; a null value
            // means the caller wants the length alone. Whether the text is written narrow or as
            // UTF-16 follows any WideTextScope that SQLGetInfoW opened around this call.
            if (CopyText(info.text, value, capacity, length) && value) {
                connection.Diag().Add("01004", "String data, right truncated");
                return SQL_SUCCESS_WITH_INFO;
            }
            return SQL_SUCCESS;
        }
        // The answer's size picks the width written. For example, SQL_TXN_CAPABLE is built by
        // Small, so two bytes are stored and *length becomes 2.
        if (info.size == 2) StoreValue<SQLUSMALLINT>(value, info.number);
        else StoreValue<SQLUINTEGER>(value, info.number);
        if (length) *length = static_cast<SQLSMALLINT>(info.size);
        return SQL_SUCCESS;
    });
}

}  // extern "C"
