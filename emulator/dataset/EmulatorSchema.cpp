/*
 * Holds the whole emulator schema as one SQL script and runs it. The script defines the path
 * manifest with validity and sharing flags, parameter properties with a type letter and an offset
 * group, batch properties, and continuous, discrete and replicate value tables. It also defines
 * the account and fault-switch tables. Every statement uses IF NOT EXISTS, so the script can run
 * against a file that already holds the schema, leaving its rows and any existing table layout as
 * they are. Only EMULATOR_USERS has a key. The data tables keep duplicate rows, and
 * EMULATOR_FAULTS rejects a KIND outside its CHECK list.
 */
#include "EmulatorSchema.h"

#include "../sqlite/SqliteDatabase.h"

namespace verdanta_emulator {
namespace {

// Declared types matter: the driver reports ODBC column types from them
// (TIMESTAMP as SQL_TYPE_TIMESTAMP, DOUBLE as SQL_DOUBLE, VARCHAR as
// SQL_VARCHAR). Times are stored as local wall-clock text
// 'YYYY-MM-DD HH:MM:SS', which compares correctly as text.
//
// Each index serves one family of the statements the adapter sends, so that
// none of them has to scan a whole table.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS AG_MANIFEST (
    AG_PATH   VARCHAR(255) NOT NULL,
    IS_VALID  INTEGER NOT NULL DEFAULT 1,
    IS_SHARED INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS IX_MANIFEST_FLAGS ON AG_MANIFEST (IS_VALID, IS_SHARED);

CREATE TABLE IF NOT EXISTS AG_PARAMETER_PROPERTIES (
    AG_PATH        VARCHAR(255) NOT NULL,
    PARAMETER      VARCHAR(255) NOT NULL,
    DATA_TYPE      VARCHAR(16),
    PARAMETER_TYPE VARCHAR(1) NOT NULL,
    OFFSET_GROUP   VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS IX_PP_PATH ON AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER_TYPE, OFFSET_GROUP);

CREATE TABLE IF NOT EXISTS AG_PS_PROPERTIES (
    AG_PATH VARCHAR(255) NOT NULL,
    PS_NAME VARCHAR(255) NOT NULL,
    PS_DATE TIMESTAMP
);
CREATE INDEX IF NOT EXISTS IX_PS_DATE ON AG_PS_PROPERTIES (AG_PATH, PS_DATE);

-- Continuous values. OFFSET counts seconds from the first sample of the
-- row's batch in its offset group (0 for that first sample); PS_NAME is the
-- batch the sample belongs to, NULL between batches.
CREATE TABLE IF NOT EXISTS AG_C_DATA (
    AG_PATH      VARCHAR(255) NOT NULL,
    PARAMETER    VARCHAR(255) NOT NULL,
    TIME         TIMESTAMP NOT NULL,
    NUMBER_VALUE DOUBLE,
    TEXT_VALUE   VARCHAR(255),
    PS_NAME      VARCHAR(255),
    OFFSET       INTEGER
);
-- Covering index: range reads and every N_PARAM lookup by (path, parameter, time).
CREATE INDEX IF NOT EXISTS IX_C_TIME ON AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE);
CREATE INDEX IF NOT EXISTS IX_C_BATCH ON AG_C_DATA (AG_PATH, PARAMETER, PS_NAME, OFFSET);
-- Every parameter of one path and time together: N_PARAM reads a row's key once.
CREATE INDEX IF NOT EXISTS IX_C_KEY ON AG_C_DATA (AG_PATH, TIME, PARAMETER, NUMBER_VALUE);

CREATE TABLE IF NOT EXISTS AG_D_DATA (
    AG_PATH      VARCHAR(255) NOT NULL,
    PARAMETER    VARCHAR(255) NOT NULL,
    PS_NAME      VARCHAR(255) NOT NULL,
    PS_DATE      TIMESTAMP,
    DATE_VALUE   TIMESTAMP,
    NUMBER_VALUE DOUBLE,
    TEXT_VALUE   VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS IX_D_BATCH ON AG_D_DATA (AG_PATH, PS_NAME, PARAMETER);
CREATE INDEX IF NOT EXISTS IX_D_PARAM_DATE ON AG_D_DATA (AG_PATH, PARAMETER, DATE_VALUE);
CREATE INDEX IF NOT EXISTS IX_D_DATE ON AG_D_DATA (AG_PATH, DATE_VALUE);
CREATE INDEX IF NOT EXISTS IX_D_PS_DATE ON AG_D_DATA (AG_PATH, PS_DATE);

-- Replicate values. REPLICATE numbers the measurements of one parameter in
-- one batch (1, 2, ...); replicate_id('k') is REPLICATE_ID on rows whose
-- REPLICATE_KEY is k.
CREATE TABLE IF NOT EXISTS AG_R_DATA (
    AG_PATH       VARCHAR(255) NOT NULL,
    PARAMETER     VARCHAR(255) NOT NULL,
    PS_NAME       VARCHAR(255) NOT NULL,
    PS_DATE       TIMESTAMP,
    REPLICATE     INTEGER NOT NULL DEFAULT 1,
    REPLICATE_KEY VARCHAR(255),
    REPLICATE_ID  VARCHAR(255),
    NUMBER_VALUE  DOUBLE
);
CREATE INDEX IF NOT EXISTS IX_R_PARAM ON AG_R_DATA (AG_PATH, PARAMETER, PS_NAME);
CREATE INDEX IF NOT EXISTS IX_R_BATCH ON AG_R_DATA (AG_PATH, PS_NAME, REPLICATE, PARAMETER);
CREATE INDEX IF NOT EXISTS IX_R_PS_DATE ON AG_R_DATA (AG_PATH, PS_DATE);

-- Accounts: when this table holds a row, connects must name one of them.
CREATE TABLE IF NOT EXISTS EMULATOR_USERS (
    UID VARCHAR(255) PRIMARY KEY,
    PWD VARCHAR(255)
);

-- Fault switches for tests; see FaultSwitches.h in the driver.
CREATE TABLE IF NOT EXISTS EMULATOR_FAULTS (
    KIND     VARCHAR(32) NOT NULL CHECK (KIND IN ('fail_statement', 'fail_fetch',
                 'drop_connection', 'refuse_connect', 'delay_statement',
                 'refuse_attribute', 'fail_disconnect', 'no_total', 'decimal_values',
                 'require_noprompt')),
    SQLSTATE VARCHAR(5),
    MESSAGE  VARCHAR(255),
    DELAY_MS INTEGER,
    MATCH    VARCHAR(255)
);
)sql";

}  // namespace

// ExecSqlite runs the whole multi-statement text. The dataset loaders and GenerateDemoDataset call
// this before their BEGIN, so the schema is created outside their transaction, and a second call
// creates nothing.
void CreateEmulatorSchema(sqlite3* db) { ExecSqlite(db, kSchema); }

}  // namespace verdanta_emulator
