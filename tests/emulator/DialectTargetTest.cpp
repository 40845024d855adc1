// The dialect rewrite for its two targets: PostgreSQL gets the same text as
// SQLite except where the databases differ (the reserved word OFFSET, the
// cardinality check of N_PARAM, which PostgreSQL makes itself).

#include "driver/DialectRewriter.h"
#include "driver/OdbcError.h"

#include <gtest/gtest.h>

namespace {

using verdanta_emulator::RewriteDialect;
using verdanta_emulator::SqlTarget;

std::string Postgres(const std::string& sql) { return RewriteDialect(sql, SqlTarget::PostgreSql).sql; }
std::string Sqlite(const std::string& sql) { return RewriteDialect(sql, SqlTarget::Sqlite).sql; }

TEST(DialectTarget, WhereTheDatabasesAgreeBothTargetsGetTheSameText)
{
    const char* const statements[] = {
        "SELECT TOP 1 TIME, TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='P''1' AND PARAMETER='a\\b' "
        "AND TIME<='2024-03-01 08:00:00' ORDER BY TIME DESC;",
        "SELECT PS_NAME AS 'BATCH_ID', d_param('Start') AS 'Start_Time' FROM ag_d_data WHERE AG_PATH='P';",
        "SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P') GROUP BY "
        "cast(replicate_id('Sample') as int);",
        "SELECT TOP 1 a.DATE_VALUE, b.NUMBER_VALUE FROM SCHEMA.OAUSER.AG_D_DATA a, SCHEMA.OAUSER.AG_D_DATA b "
        "WHERE a.AG_PATH='P' AND a.PS_NAME=b.PS_NAME ORDER BY a.DATE_VALUE DESC;",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(Postgres(statement), Sqlite(statement));
    }
}

TEST(DialectTarget, PostgresQuotesTheOffsetColumnAndLeavesTheCardinalityCheckToTheServer)
{
    EXPECT_EQ(Postgres("SELECT TIME FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T' AND OFFSET=0;"),
              "SELECT TIME FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T' AND \"offset\"=0;");
    EXPECT_EQ(Sqlite("SELECT TIME FROM AG_C_DATA WHERE OFFSET=0;"), "SELECT TIME FROM AG_C_DATA WHERE OFFSET=0;");

    const std::string sql = "SELECT TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T1';";
    EXPECT_EQ(Postgres(sql), "SELECT TIME,(SELECT vem_f1.NUMBER_VALUE FROM AG_C_DATA vem_f1 WHERE "
                             "vem_f1.AG_PATH=AG_C_DATA.AG_PATH AND vem_f1.PARAMETER='T1' AND "
                             "vem_f1.TIME=AG_C_DATA.TIME) FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T1';");
    EXPECT_NE(Sqlite(sql).find("vem_fail('21000'"), std::string::npos);
}

TEST(DialectTarget, BothTargetsRejectTheSameMistakes)
{
    const char* const statements[] = {
        "SELECT TIME FROM AG_C_DATA WHERE TIME<='2024-02-30 00:00:00';",
        "SELECT * FROM OTHER.OAUSER.AG_C_DATA;",
        "SELECT N_PARAM('x');",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        EXPECT_THROW(Postgres(statement), verdanta_emulator::OdbcError);
        EXPECT_THROW(Sqlite(statement), verdanta_emulator::OdbcError);
    }
}

}  // namespace
