/*
 * Checks that a recording database has the expected shape before it is read. DistrustSchema turns
 * off schema features for the connection. RecordingSchemaProblem rejects views, triggers and
 * virtual tables, then checks each expected table's name, kind and columns in order. A problem
 * comes back as text, with the empty string meaning none, and the number of value columns of
 * recorded_row is passed out.
 */
#include "RecordingSchema.h"

#include "../sqlite/SqliteDatabase.h"

#include <strings.h>

#include <vector>

namespace verdanta_emulator {
namespace {

struct ExpectedTable {
    const char* name;
    std::vector<const char*> columns;
};

const std::vector<ExpectedTable>& ExpectedTables() {
    static const std::vector<ExpectedTable> tables = {
        {"recording_session", {"id", "started_utc", "data_source", "connection_string"}},
        {"recorded_statement",
         {"id", "session", "text", "occurrence", "started_utc", "duration_us", "row_count", "outcome"}},
        {"recorded_column", {"statement", "position", "name", "sql_type", "column_size", "decimal_digits", "nullable"}},
        {"recorded_diagnostic", {"statement", "record", "sqlstate", "native_error", "message"}},
        {"recorded_row", {"statement", "row_number"}},
    };
    return tables;
}

std::string Text(sqlite3_stmt* stmt, int index) {
    const auto* text = sqlite3_column_text(stmt, index);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The table's columns in order, or a problem.
std::string ColumnsProblem(sqlite3* db, const ExpectedTable& table, size_t& extraColumns) {
    // table_xinfo also lists hidden and generated columns, so they are refused rather than
    // silently skipped.
    SqliteStatement info = PrepareSqlite(db, "SELECT name, hidden FROM pragma_table_xinfo(?1) ORDER BY cid");
    sqlite3_bind_text(info.get(), 1, table.name, -1, SQLITE_STATIC);
    std::vector<std::string> names;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        if (sqlite3_column_int(info.get(), 1) != 0) {
            return std::string("table ") + table.name + " has a hidden or generated column " + Text(info.get(), 0);
        }
        names.push_back(Text(info.get(), 0));
    }
    // Only recorded_row may have more columns than listed, and its extra ones must follow in order
    // as c1, c2 and so on.
    const bool valueColumns = std::string(table.name) == "recorded_row";
    if (names.size() < table.columns.size() || (!valueColumns && names.size() != table.columns.size())) {
        return std::string("table ") + table.name + " has " + std::to_string(names.size()) + " columns, not " +
               std::to_string(table.columns.size());
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string expected =
            i < table.columns.size() ? table.columns[i] : "c" + std::to_string(i - table.columns.size() + 1);
        // Names compare without regard to case, as SQLite treats them.
        if (strcasecmp(names[i].c_str(), expected.c_str()) != 0) {
            return std::string("table ") + table.name + " has column " + names[i] + " where " + expected +
                   " belongs";
        }
    }
    extraColumns = names.size() - table.columns.size();
    return std::string();
}

}  // namespace

void DistrustSchema(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

std::string RecordingSchemaProblem(sqlite3* db, size_t& valueColumns) {
    valueColumns = 0;
    try {
        // Views and triggers would run in place of, or beside, the tables.
        SqliteStatement code = PrepareSqlite(
            db, "SELECT type, name FROM sqlite_schema WHERE type IN ('view', 'trigger') "
                "OR (type = 'table' AND sql LIKE 'CREATE VIRTUAL%') ORDER BY name LIMIT 1");
        // Only the first such object by name is reported.
        if (sqlite3_step(code.get()) == SQLITE_ROW) {
            return "it holds a " + Text(code.get(), 0) + " named " + Text(code.get(), 1);
        }
        SqliteStatement kind = PrepareSqlite(db, "SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
        for (const ExpectedTable& table : ExpectedTables()) {
            // The shared statement is reset before each new binding.
            sqlite3_reset(kind.get());
            sqlite3_bind_text(kind.get(), 1, table.name, -1, SQLITE_STATIC);
            if (sqlite3_step(kind.get()) != SQLITE_ROW) return std::string("it has no table ") + table.name;
            // An object of another kind that carries the table's name is reported rather than
            // read.
            if (Text(kind.get(), 0) != "table") return std::string(table.name) + " is not a table";
            size_t extra = 0;
            std::string problem = ColumnsProblem(db, table, extra);
            if (!problem.empty()) return problem;
            // Only recorded_row's extra count is kept; the other tables leave valueColumns at 0.
            if (std::string(table.name) == "recorded_row") valueColumns = extra;
        }
    } catch (const SqliteError& error) {
        // Failures that arrive as SqliteError become the problem text.
        return error.what();
    }
    return std::string();
}

}  // namespace verdanta_emulator
