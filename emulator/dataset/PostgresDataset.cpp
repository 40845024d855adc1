#include "PostgresDataset.h"

#include "../sqlite/SqliteDatabase.h"

#include <libpq-fe.h>

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

namespace verdanta_emulator {
namespace {

// The tables as PostgreSQL holds them. Times are local wall-clock times
// without a zone, as the adapter writes and reads them. OFFSET is reserved
// there, so that column is "offset" (the dialect rewrite quotes it).
//
// vem_row keeps the order in which the file stored the continuous rows (its
// rowid): rows of one parameter that share a time text (the hour repeated
// when daylight saving ends) pair by it, and come back in it.
//
// Each index serves one family of the adapter's statements: the range and
// prior reads and every N_PARAM lookup of continuous data by (path,
// parameter, time, stored order); the grouped pass of a range read's N_PARAM columns by
// (path, time), in time order; d_param and the discrete N_PARAM by (path, batch,
// parameter); replicate reads and replicate_id by (path, batch, replicate).
const char* const kSchema = R"sql(
CREATE TABLE AG_MANIFEST (
    AG_PATH   VARCHAR(255) NOT NULL,
    IS_VALID  INTEGER NOT NULL DEFAULT 1,
    IS_SHARED INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE AG_PARAMETER_PROPERTIES (
    AG_PATH        VARCHAR(255) NOT NULL,
    PARAMETER      VARCHAR(255) NOT NULL,
    DATA_TYPE      VARCHAR(16),
    PARAMETER_TYPE VARCHAR(1) NOT NULL,
    OFFSET_GROUP   VARCHAR(255)
);
CREATE INDEX IX_PP_PATH ON AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER_TYPE, OFFSET_GROUP);
CREATE TABLE AG_PS_PROPERTIES (
    AG_PATH VARCHAR(255) NOT NULL,
    PS_NAME VARCHAR(255) NOT NULL,
    PS_DATE TIMESTAMP WITHOUT TIME ZONE
);
CREATE INDEX IX_PS_DATE ON AG_PS_PROPERTIES (AG_PATH, PS_DATE);
CREATE TABLE AG_C_DATA (
    AG_PATH      VARCHAR(255) NOT NULL,
    PARAMETER    VARCHAR(255) NOT NULL,
    TIME         TIMESTAMP WITHOUT TIME ZONE NOT NULL,
    NUMBER_VALUE DOUBLE PRECISION,
    TEXT_VALUE   VARCHAR(4000),
    PS_NAME      VARCHAR(255),
    "offset"     INTEGER,
    vem_row      BIGINT
);
CREATE INDEX IX_C_TIME ON AG_C_DATA (AG_PATH, PARAMETER, TIME, vem_row) INCLUDE (NUMBER_VALUE, TEXT_VALUE);
CREATE INDEX IX_C_KEY ON AG_C_DATA (AG_PATH, TIME, PARAMETER) INCLUDE (NUMBER_VALUE);
CREATE INDEX IX_C_BATCH ON AG_C_DATA (AG_PATH, PARAMETER, PS_NAME, "offset");
CREATE TABLE AG_D_DATA (
    AG_PATH      VARCHAR(255) NOT NULL,
    PARAMETER    VARCHAR(255) NOT NULL,
    PS_NAME      VARCHAR(255) NOT NULL,
    PS_DATE      TIMESTAMP WITHOUT TIME ZONE,
    DATE_VALUE   TIMESTAMP WITHOUT TIME ZONE,
    NUMBER_VALUE DOUBLE PRECISION,
    TEXT_VALUE   VARCHAR(4000)
);
CREATE INDEX IX_D_BATCH ON AG_D_DATA (AG_PATH, PS_NAME, PARAMETER) INCLUDE (DATE_VALUE, NUMBER_VALUE);
CREATE INDEX IX_D_PARAM_DATE ON AG_D_DATA (AG_PATH, PARAMETER, DATE_VALUE);
CREATE INDEX IX_D_PS_DATE ON AG_D_DATA (AG_PATH, PS_DATE);
CREATE TABLE AG_R_DATA (
    AG_PATH       VARCHAR(255) NOT NULL,
    PARAMETER     VARCHAR(255) NOT NULL,
    PS_NAME       VARCHAR(255) NOT NULL,
    PS_DATE       TIMESTAMP WITHOUT TIME ZONE,
    REPLICATE     INTEGER NOT NULL DEFAULT 1,
    REPLICATE_KEY VARCHAR(255),
    REPLICATE_ID  VARCHAR(255),
    NUMBER_VALUE  DOUBLE PRECISION
);
CREATE INDEX IX_R_PARAM ON AG_R_DATA (AG_PATH, PARAMETER, PS_NAME);
CREATE INDEX IX_R_BATCH ON AG_R_DATA (AG_PATH, PS_NAME, REPLICATE, PARAMETER);
CREATE INDEX IX_R_PS_DATE ON AG_R_DATA (AG_PATH, PS_DATE);
-- Fails the statement with the server's SQLSTATE, as the SQLite target's
-- function of the same name does.
CREATE FUNCTION vem_fail(sqlstate TEXT, message TEXT) RETURNS DOUBLE PRECISION LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = sqlstate, MESSAGE = message;
END
$$;
)sql";

const char* const kTables[] = {"AG_MANIFEST", "AG_PARAMETER_PROPERTIES", "AG_PS_PROPERTIES",
                               "AG_C_DATA",   "AG_D_DATA",               "AG_R_DATA"};

struct PgCloser {
    void operator()(PGconn* c) const noexcept { PQfinish(c); }
};
struct PgResultCloser {
    void operator()(PGresult* r) const noexcept { PQclear(r); }
};
using PgConnection = std::unique_ptr<PGconn, PgCloser>;
using PgResult = std::unique_ptr<PGresult, PgResultCloser>;

std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return quoted + "\"";
}

PgConnection Connect(const PostgresTarget& target) {
    PgConnection connection(PQconnectdb(target.connection.c_str()));
    if (!connection || PQstatus(connection.get()) != CONNECTION_OK) {
        throw PostgresError("cannot connect to PostgreSQL: " +
                            std::string(connection ? PQerrorMessage(connection.get()) : "out of memory"));
    }
    return connection;
}

void Exec(PGconn* connection, const std::string& sql) {
    PgResult result(PQexec(connection, sql.c_str()));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw PostgresError("PostgreSQL: " + std::string(PQerrorMessage(connection)));
    }
}

// Enters the target schema, emptied of whatever was made there before.
void EnterFreshSchema(PGconn* connection, const PostgresTarget& target) {
    const std::string schema = QuotedName(target.schema.empty() ? "public" : target.schema);
    Exec(connection, "SET client_min_messages = warning");
    Exec(connection, "DROP SCHEMA IF EXISTS " + schema + " CASCADE");
    Exec(connection, "CREATE SCHEMA " + schema);
    Exec(connection, "SET search_path TO " + schema);
    Exec(connection, kSchema);
}

bool IsEmulatorTable(const std::string& name) {
    for (const char* table : kTables) {
        if (strcasecmp(name.c_str(), table) == 0) return true;
    }
    return false;
}

// The PostgreSQL type of a further table's column, from its declared type.
std::string PostgresType(std::string declared) {
    for (char& c : declared) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto has = [&declared](const char* word) { return declared.find(word) != std::string::npos; };
    if (has("TIMESTAMP") || has("DATETIME")) return "TIMESTAMP WITHOUT TIME ZONE";
    if (declared == "DATE") return "DATE";
    if (has("DOUBLE") || has("FLOAT") || has("REAL")) return "DOUBLE PRECISION";
    if (has("BIGINT")) return "BIGINT";
    if (declared == "BIT" || has("TINYINT") || has("SMALLINT")) return "SMALLINT";
    if (has("INT")) return "INTEGER";
    if (has("NUMERIC") || has("DECIMAL")) return declared;
    if (has("CHAR") || has("TEXT")) return has("(") && !has("NVARCHAR") ? declared : "VARCHAR";
    if (has("BINARY") || has("BLOB")) return "BYTEA";
    return "VARCHAR";
}

// Tables of the file beyond the emulator's (test tables), with their
// columns' types carried over.
std::vector<std::string> FurtherTables(sqlite3* source, PGconn* connection) {
    std::vector<std::string> names;
    SqliteStatement list = PrepareSqlite(source, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                 "LIKE 'sqlite_%' AND name NOT LIKE 'EMULATOR_%' ORDER BY name");
    while (sqlite3_step(list.get()) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
        if (!IsEmulatorTable(name)) names.push_back(name);
    }
    for (const std::string& name : names) {
        std::string create = "CREATE TABLE " + QuotedName(name) + " (";
        SqliteStatement info = PrepareSqlite(source, "PRAGMA table_info(\"" + name + "\")");
        for (int i = 0; sqlite3_step(info.get()) == SQLITE_ROW; ++i) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2));
            create += (i ? ", " : "") + QuotedName(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1))) +
                      " " + PostgresType(type ? type : "");
        }
        Exec(connection, create + ")");
    }
    return names;
}

// One value in COPY's text format.
void AppendCopyValue(std::string& line, sqlite3_stmt* row, int column) {
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL: line += "\\N"; return;
    case SQLITE_BLOB: {
        // bytea's hex form, its backslash doubled for COPY.
        static const char digits[] = "0123456789abcdef";
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(row, column));
        line += "\\\\x";
        for (int i = 0; i < sqlite3_column_bytes(row, column); ++i) {
            line += digits[bytes[i] >> 4];
            line += digits[bytes[i] & 15];
        }
        return;
    }
    case SQLITE_FLOAT: {
        char number[40];
        std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(row, column));
        line += number;
        return;
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
        const int size = sqlite3_column_bytes(row, column);
        for (int i = 0; i < size; ++i) {
            const char c = text[i];
            if (c == '\\') line += "\\\\";
            else if (c == '\t') line += "\\t";
            else if (c == '\n') line += "\\n";
            else if (c == '\r') line += "\\r";
            else line += c;
        }
    }
    }
}

void CopyTable(sqlite3* source, PGconn* connection, const std::string& table) {
    std::vector<std::string> columns;
    {
        SqliteStatement info = PrepareSqlite(source, "PRAGMA table_info(\"" + table + "\")");
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
        }
    }
    if (columns.empty()) return;  // the file lacks the table
    std::string select = "SELECT ", copy = "COPY " + QuotedName(table) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        select += (i ? ", \"" : "\"") + columns[i] + "\"";
        copy += (i ? ", " : "") + QuotedName(columns[i]);
    }
    if (strcasecmp(table.c_str(), "AG_C_DATA") == 0) {
        select += ", rowid";
        copy += ", vem_row";
        columns.emplace_back("rowid");
    }
    select += " FROM \"" + table + "\"";
    // The table was made in this transaction, so its rows can go in frozen
    // and their pages marked visible to all at once: index-only scans then
    // never visit the table, whatever VACUUM manages to mark afterwards.
    copy += ") FROM STDIN WITH (FREEZE)";
    {
        PgResult started(PQexec(connection, copy.c_str()));
        if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN) {
            throw PostgresError("PostgreSQL: " + std::string(PQerrorMessage(connection)));
        }
    }
    SqliteStatement rows = PrepareSqlite(source, select);
    std::string chunk;
    auto flush = [&]() {
        if (!chunk.empty() && PQputCopyData(connection, chunk.data(), static_cast<int>(chunk.size())) != 1) {
            throw PostgresError("PostgreSQL: " + std::string(PQerrorMessage(connection)));
        }
        chunk.clear();
    };
    const int count = static_cast<int>(columns.size());
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        for (int c = 0; c < count; ++c) {
            if (c) chunk += '\t';
            AppendCopyValue(chunk, rows.get(), c);
        }
        chunk += '\n';
        if (chunk.size() > (1u << 20)) flush();
    }
    if (rc != SQLITE_DONE) throw SqliteError(sqlite3_errmsg(source));
    flush();
    if (PQputCopyEnd(connection, nullptr) != 1) {
        throw PostgresError("PostgreSQL: " + std::string(PQerrorMessage(connection)));
    }
    PgResult done(PQgetResult(connection));
    if (!done || PQresultStatus(done.get()) != PGRES_COMMAND_OK) {
        throw PostgresError("PostgreSQL: copying " + table + ": " + PQerrorMessage(connection));
    }
    while (PgResult(PQgetResult(connection))) {
    }
}

}  // namespace

void CreatePostgresSchema(const PostgresTarget& target) {
    PgConnection connection = Connect(target);
    Exec(connection.get(), "BEGIN");
    EnterFreshSchema(connection.get(), target);
    Exec(connection.get(), "COMMIT");
}

void DropPostgresSchema(const PostgresTarget& target) {
    PgConnection connection = Connect(target);
    Exec(connection.get(), "SET client_min_messages = warning");
    Exec(connection.get(), "DROP SCHEMA IF EXISTS " + QuotedName(target.schema) + " CASCADE");
}

void TransferToPostgres(const std::string& databasePath, const PostgresTarget& target) {
    SqliteHandle source = OpenSqlite(databasePath, false);
    PgConnection connection = Connect(target);
    Exec(connection.get(), "BEGIN");
    EnterFreshSchema(connection.get(), target);
    std::vector<std::string> tables(std::begin(kTables), std::end(kTables));
    for (const std::string& further : FurtherTables(source.get(), connection.get())) tables.push_back(further);
    for (const std::string& table : tables) CopyTable(source.get(), connection.get(), table);
    Exec(connection.get(), "COMMIT");
    // Statistics for the planner, and the visibility map that lets the
    // N_PARAM lookups read the index alone.
    for (const std::string& table : tables) Exec(connection.get(), "VACUUM ANALYZE " + QuotedName(table));
}

}  // namespace verdanta_emulator
