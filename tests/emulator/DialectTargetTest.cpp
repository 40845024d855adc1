// The dialect rewrite for its two targets: PostgreSQL gets the same text as
// SQLite except where the databases differ (the reserved word OFFSET, the
// stored order of continuous rows, N_PARAM, which is a function of the
// driver on SQLite and a sub-select on PostgreSQL) and where PostgreSQL
// answers the N_PARAM columns of a range read in one pass.

#include "driver/DialectRewriter.h"
#include "driver/OdbcError.h"

#include <gtest/gtest.h>

namespace {

using verdanta_emulator::RewriteDialect;
using verdanta_emulator::SqlTarget;

std::string Postgres(const std::string& sql) { return RewriteDialect(sql, SqlTarget::PostgreSql).sql; }
std::string Sqlite(const std::string& sql) { return RewriteDialect(sql, SqlTarget::Sqlite).sql; }

// SQLite's text with PostgreSQL's column of the stored order for its rowid.
std::string WithStoredOrderColumn(std::string sql)
{
    for (std::size_t at = sql.find(".rowid"); at != std::string::npos; at = sql.find(".rowid", at)) {
        sql.replace(at, 6, ".vem_row");
    }
    return sql;
}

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
        EXPECT_EQ(Postgres(statement), WithStoredOrderColumn(Sqlite(statement)));
    }
    // Rows of one time text come in stored order.
    EXPECT_NE(Sqlite(statements[0]).find("ORDER BY TIME DESC, AG_C_DATA.rowid DESC LIMIT 1;"), std::string::npos);
}

TEST(DialectTarget, PostgresQuotesTheOffsetColumnAndLooksNParamUpWithSubSelects)
{
    EXPECT_EQ(Postgres("SELECT TIME FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T' AND OFFSET=0;"),
              "SELECT TIME FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T' AND \"offset\"=0;");
    EXPECT_EQ(Sqlite("SELECT TIME FROM AG_C_DATA WHERE OFFSET=0;"), "SELECT TIME FROM AG_C_DATA WHERE OFFSET=0;");

    // SQLite calls the driver's lookups, telling each how many N_PARAM
    // columns its row has; PostgreSQL looks up with sub-selects, pairing
    // continuous rows by their stored order.
    const std::string continuous = "SELECT TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T1';";
    EXPECT_EQ(Sqlite(continuous), "SELECT TIME,vem_n_param(AG_C_DATA.AG_PATH, AG_C_DATA.PARAMETER, AG_C_DATA.TIME, "
                                  "AG_C_DATA.rowid, 'T1', 1) FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T1';");
    EXPECT_EQ(Sqlite("SELECT TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T1' AND "
                     "TIME=(SELECT MAX(TIME) FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T3');"),
              "SELECT TIME,vem_n_param(AG_C_DATA.AG_PATH, AG_C_DATA.PARAMETER, AG_C_DATA.TIME, AG_C_DATA.rowid, 'T1', "
              "2),vem_n_param(AG_C_DATA.AG_PATH, AG_C_DATA.PARAMETER, AG_C_DATA.TIME, AG_C_DATA.rowid, 'T2', 2) FROM "
              "AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T1' AND TIME=(SELECT MAX(TIME) FROM AG_C_DATA WHERE "
              "AG_PATH='P' AND PARAMETER='T3');");
    const std::string rowByRow = Postgres(continuous);
    EXPECT_NE(rowByRow.find("vem_f1k.vem_row<=AG_C_DATA.vem_row"), std::string::npos) << rowByRow;
    EXPECT_NE(rowByRow.find("vem_fail('21000', 'Cardinality violation: N_PARAM(''T1'') matches more than one row')"),
              std::string::npos)
        << rowByRow;

    const std::string discrete = "SELECT PS_DATE, N_PARAM('D1') FROM AG_D_DATA WHERE AG_PATH='P' AND PS_NAME='B1';";
    EXPECT_EQ(Postgres(discrete), "SELECT PS_DATE, (SELECT vem_f1.NUMBER_VALUE FROM AG_D_DATA vem_f1 WHERE "
                                  "vem_f1.AG_PATH=AG_D_DATA.AG_PATH AND vem_f1.PARAMETER='D1' AND "
                                  "vem_f1.PS_NAME=AG_D_DATA.PS_NAME) FROM AG_D_DATA WHERE AG_PATH='P' AND "
                                  "PS_NAME='B1';");
    EXPECT_EQ(Sqlite(discrete), "SELECT PS_DATE, vem_batch_n_param('AG_D_DATA', AG_D_DATA.AG_PATH, AG_D_DATA.PS_NAME, "
                                "NULL, 'D1') FROM AG_D_DATA WHERE AG_PATH='P' AND PS_NAME='B1';");
    EXPECT_EQ(Sqlite("SELECT N_PARAM('R1') FROM AG_R_DATA r WHERE r.AG_PATH='P';"),
              "SELECT vem_batch_n_param('AG_R_DATA', r.AG_PATH, r.PS_NAME, r.REPLICATE, 'R1') FROM AG_R_DATA r WHERE "
              "r.AG_PATH='P';");
}

TEST(DialectTarget, PostgresAnswersTheNParamColumnsOfARangeReadFromOneGroupedPass)
{
    // Each N_PARAM column is the pivot row's value; a pivot row with more
    // rows than values asks the index whether a key is held twice, and only
    // then looks the value up row by row. The outer rows' parameter is in
    // the pass too.
    const std::string sql = Postgres("SELECT TIME,N_PARAM('T''1'),N_PARAM('T2'),N_PARAM('T''1') FROM AG_C_DATA WHERE "
                                     "AG_PATH='P' AND PARAMETER='T3' AND TIME<='2024-03-01 08:04:00' AND "
                                     "TIME>'2024-03-01 08:00:00' ORDER BY TIME ASC;");
    const std::string heldTwice = "(CASE WHEN vem_p1.vem_unsure AND (SELECT count(*)<>count(DISTINCT vem_k.PARAMETER) "
                                  "FROM AG_C_DATA vem_k WHERE vem_k.AG_PATH=vem_p1.vem_path AND "
                                  "vem_k.TIME=vem_p1.vem_time AND vem_k.PARAMETER IN ('T''1','T2','T3')) THEN (SELECT "
                                  "CASE WHEN count(*)<=1 THEN";
    std::size_t at = sql.find(",");
    for (const char* value : {"vem_p1.vem_n1", "vem_p1.vem_n2", "vem_p1.vem_n1"}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(sql.compare(at + 1, heldTwice.size(), heldTwice), 0) << sql.substr(at);
        at = sql.find(std::string(" ELSE ") + value + " END)", at);
        ASSERT_NE(at, std::string::npos);
        at = sql.find(")", at) + 1;
    }
    EXPECT_EQ(sql.substr(at),
              " FROM AG_C_DATA LEFT JOIN (SELECT AG_PATH AS vem_path, TIME AS vem_time, max(NUMBER_VALUE) FILTER "
              "(WHERE PARAMETER='T''1') AS vem_n1, max(NUMBER_VALUE) FILTER (WHERE PARAMETER='T2') AS vem_n2, "
              "max(NUMBER_VALUE) FILTER (WHERE PARAMETER='T3') AS vem_n3, count(*)>(max(NUMBER_VALUE) FILTER (WHERE "
              "PARAMETER='T''1') IS NOT NULL)::int+(max(NUMBER_VALUE) FILTER (WHERE PARAMETER='T2') IS NOT "
              "NULL)::int+(max(NUMBER_VALUE) FILTER (WHERE PARAMETER='T3') IS NOT NULL)::int AS vem_unsure FROM "
              "AG_C_DATA WHERE PARAMETER IN ('T''1','T2','T3') AND AG_PATH='P' AND TIME<='2024-03-01 08:04:00' AND "
              "TIME>'2024-03-01 08:00:00' GROUP BY AG_PATH, TIME) vem_p1 ON vem_p1.vem_path=AG_C_DATA.AG_PATH AND "
              "vem_p1.vem_time=AG_C_DATA.TIME WHERE AG_PATH='P' AND PARAMETER='T3' AND TIME<='2024-03-01 08:04:00' "
              "AND TIME>'2024-03-01 08:00:00' ORDER BY TIME ASC, AG_C_DATA.vem_row ASC;");

    // Only terms on the row's own path and time go into the pass, with
    // their qualifier dropped and a literal on the left turned round.
    const std::string aliased = Postgres("SELECT c.TIME, N_PARAM('A') FROM SCHEMA.OAUSER.AG_C_DATA c WHERE "
                                         "c.AG_PATH='P' AND c.PS_NAME='B1' AND '2024-03-01' <= c.TIME AND "
                                         "c.TIME < '2024-03-02' AND 'B'=c.PARAMETER ORDER BY c.TIME;");
    EXPECT_NE(aliased.find("FROM AG_C_DATA WHERE PARAMETER IN ('A','B') AND AG_PATH='P' AND "
                           "TIME>='2024-03-01 00:00:00' AND TIME<'2024-03-02 00:00:00' GROUP BY AG_PATH, TIME) vem_p1 "
                           "ON vem_p1.vem_path=c.AG_PATH AND vem_p1.vem_time=c.TIME WHERE"),
              std::string::npos)
        << aliased;
    EXPECT_NE(aliased.find("ORDER BY c.TIME, c.vem_row;"), std::string::npos) << aliased;

    // Reads that are no closed range of one parameter of one path look each
    // value up.
    const char* const lookups[] = {
        "SELECT TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P' AND TIME<='2024-03-01 08:00:00' AND "
        "TIME>'2024-03-01 07:00:00' ORDER BY TIME ASC;",
        "SELECT TOP 1 TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T1' AND "
        "TIME<='2024-03-01 08:00:00' ORDER BY TIME DESC;",
        "SELECT N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P' AND PARAMETER='T1' AND TIME=(SELECT MAX(DATE_VALUE) "
        "FROM AG_D_DATA WHERE AG_PATH='P');",
        "SELECT TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P' AND TIME>'2024-03-01 08:00:00' AND "
        "TIME<='2024-03-01 09:00:00' OR AG_PATH='Q';",
        "SELECT TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH LIKE 'P%' AND TIME>'2024-03-01 08:00:00' AND "
        "TIME<='2024-03-01 09:00:00';",
        "SELECT * , N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P' AND TIME>'2024-03-01 08:00:00' AND "
        "TIME<='2024-03-01 09:00:00';",
        "SELECT a.TIME,N_PARAM('T1') FROM AG_C_DATA a, AG_C_DATA b WHERE a.AG_PATH='P' AND "
        "a.TIME>'2024-03-01 08:00:00' AND a.TIME<='2024-03-01 09:00:00';",
        "SELECT N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P' AND TIME>'2024-03-01 08:00:00' AND "
        "TIME<='2024-03-01 09:00:00' GROUP BY TIME;",
    };
    for (const char* statement : lookups) {
        SCOPED_TRACE(statement);
        const std::string sql = Postgres(statement);
        EXPECT_EQ(sql.find("vem_p"), std::string::npos);
        EXPECT_NE(sql.find("END FROM AG_C_DATA vem_f1 WHERE vem_f1.AG_PATH="), std::string::npos);
    }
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
