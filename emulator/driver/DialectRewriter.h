// Turns a statement of the aggregation server's SQL dialect into SQLite SQL
// or PostgreSQL SQL:
//   SELECT TOP n ...            -> SELECT ... LIMIT n
//   SCHEMA.OAUSER.AG_R_DATA     -> AG_R_DATA (any other three-part name: 42S02)
//   AS 'alias'                  -> AS "alias"
//   N_PARAM('p')                -> the NUMBER_VALUE of parameter p in the outer row's key:
//                                  same path and TIME (AG_C_DATA), same path and batch
//                                  (AG_D_DATA), same path, batch and REPLICATE (AG_R_DATA);
//                                  21000 when the key holds more than one such row. In
//                                  continuous data a time text may repeat (the hour a
//                                  zone repeats when daylight saving ends): rows of one
//                                  text pair by occurrence in stored order, and 21000
//                                  is for p holding more rows there than the outer
//                                  row's own parameter. On PostgreSQL, a read of one
//                                  parameter's rows of one path over a closed time range
//                                  gets the values from one grouped pass over that
//                                  range, joined by path and time
//   TIME <= '...'               -> the literal checked as a timestamp (22007 when it is
//                                  none) and written in the stored form; likewise beside
//                                  DATE_VALUE, PS_DATE and d_param(...)
//   d_param('p')                -> DATE_VALUE of discrete parameter p in the row's batch
//   replicate_id('k')           -> REPLICATE_ID of the row when its REPLICATE_KEY is k
//   OFFSET (a column)           -> "offset" (PostgreSQL only, where the word is reserved)
//   ORDER BY ... TIME [dir]     -> the stored order after it (continuous data), so rows
//                                  of one time text come back as they were stored
// Everything else is passed through byte for byte; both databases already
// accept cast(... as int), sub-selects, self-joins with aliases, doubled
// quotes and backslashes in literals. On SQLite each N_PARAM is a call of
// the driver's functions vem_n_param or vem_batch_n_param (ServerFunctions.h),
// one lookup per call. On PostgreSQL it is a sub-select; the continuous one
// pairs rows by the column vem_row and fails through vem_fail(sqlstate,
// message), which the schema there defines; for discrete and replicate keys
// PostgreSQL checks its scalar sub-select itself. The stored order is
// SQLite's rowid and vem_row on PostgreSQL.
#pragma once

#include <sql.h>

#include <string>
#include <vector>

namespace verdanta_emulator {

// What the rewrite knows about an output column of the outermost SELECT.
struct ColumnHint {
    bool hasType = false;
    SQLSMALLINT sqlType = 0;   // the type the server reports for this expression
    std::string name;          // the column label when SQLite's would show rewritten text
};

struct RewrittenStatement {
    std::string sql;
    std::vector<ColumnHint> columns;  // may be shorter than the result's column list
};

// Raises OdbcError 42000 when a server function is used where it has no
// meaning (no FROM table, or a table the function does not apply to), 42S02
// for a table under a foreign qualifier and 22007 for a malformed time.
enum class SqlTarget { Sqlite, PostgreSql };

RewrittenStatement RewriteDialect(const std::string& sql, SqlTarget target = SqlTarget::Sqlite);

}  // namespace verdanta_emulator
