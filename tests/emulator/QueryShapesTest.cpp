// Query shapes: every statement form the adapter sends, run through unixODBC
// against the small dataset (data/small.sql), with the rows it must return,
// the column types it must report, and a query plan without full scans.
#include "EmulatorSite.h"
#include "OdbcTestClient.h"
#include "sqlite/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace emulator_test {
namespace {

// An empty Field, written where an expected row holds SQL NULL, so that it differs from an empty
// string.
const Field kNull = std::nullopt;

// One case of the QueryShapes suite: the statement, the rows it must return and how they are
// compared. The name becomes the test's name through the generator given to
// INSTANTIATE_TEST_SUITE_P, so it must be unique and made of letters and digits only.
struct ShapeCase {
    const char* name;
    const char* sql;
    std::vector<Row> rows;
    // When ordered is false, both sides are sorted before comparing, so duplicates still count.
    // BatchReplicateNumbers must return its row {"2024-03-01 08:00:00", "1", "42"} exactly twice,
    // not once.
    bool ordered;  // false: the statement has no ORDER BY, compare as a multiset
};

// Lets gtest print a failing case by its name rather than as raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ShapeCase& c) { return out << c.name; }

// Each entry runs through both tests of the suite: the rows it returns and its query plan. The
// texts are kept with the spacing, case, quoting and missing semicolons they have, because each
// spelling is a form the emulator must accept. Where seven equal rows are expected, the statement
// matches seven rows of the key in the small dataset, and each of them carries the same N_PARAM or
// d_param values.
const ShapeCase kShapes[] = {
    {"ManifestPaths", "SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;", {{"P1"}, {"P2"}}, false},
    {"OffsetGroups",
     "SELECT DISTINCT OFFSET_GROUP from AG_PARAMETER_PROPERTIES WHERE AG_PATH='P1' AND PARAMETER_TYPE='C';",
     {{"G1"}, {"G2"}}, false},
    {"OffsetGroupsOfDiscreteOnlyPath",
     "SELECT DISTINCT OFFSET_GROUP from AG_PARAMETER_PROPERTIES WHERE AG_PATH='P2' AND PARAMETER_TYPE='C';", {}, false},
    {"ContinuousTags",
     "SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE AG_PATH='P1' AND PARAMETER_TYPE='C' AND "
     "OFFSET_GROUP='G1';",
     {{"T1", "double"}, {"T2", "double"}, {"S1", "string"}}, true},
    {"ReplicateTags",
     "SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE AG_PATH='P1' AND PARAMETER_TYPE='R';",
     {{"R1", "double"}, {"R2", "double"}}, true},
    {"DiscreteTags", "SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE AG_PATH='P2' AND PARAMETER_TYPE='D';",
     {{"Lot", "string"}}, true},

    // Current data.
    {"CurrentContinuousTwoTags",
     "SELECT N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND TIME=(SELECT "
     "MAX(DATE_VALUE) FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='T2_End Timestamp');",
     {{kNull, "70"}}, true},
    {"CurrentContinuousText",
     "SELECT TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='S1' AND TIME=(SELECT MAX(DATE_VALUE) FROM "
     "AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='S1_End Timestamp');",
     {{"Growth"}}, true},
    {"CurrentContinuousWithoutEndTimestamp",
     "SELECT N_PARAM('T3') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T3' AND TIME=(SELECT MAX(DATE_VALUE) FROM "
     "AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='T3_End Timestamp');",
     {}, true},
    {"CurrentDiscreteNumbers",
     "SELECT N_PARAM('Titer'),N_PARAM('Seed') FROM AG_D_DATA WHERE AG_PATH='P1' AND PS_DATE=(SELECT MAX(PS_DATE) FROM "
     "AG_PS_PROPERTIES WHERE AG_PATH='P1');",
     std::vector<Row>(7, Row{kNull, "2"}), false},
    {"CurrentDiscreteText",
     "SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Operator' AND PS_DATE=(SELECT MAX(PS_DATE) "
     "FROM AG_PS_PROPERTIES WHERE AG_PATH='P1');",
     {{"O'Brien"}}, true},
    {"CurrentDiscreteDate",
     "SELECT DATE_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Parameter Set Date' AND PS_DATE=(SELECT "
     "MAX(PS_DATE) FROM AG_PS_PROPERTIES WHERE AG_PATH='P1');",
     {{"2024-03-01 08:05:00"}}, true},
    {"CurrentReplicate",
     "SELECT N_PARAM('R1') FROM AG_R_DATA WHERE AG_PATH='P1' AND PS_DATE=(SELECT MAX(PS_DATE) FROM AG_PS_PROPERTIES "
     "WHERE AG_PATH='P1');",
     {{"9.5"}}, true},

    // Historical data.
    {"PriorTwoTags",
     "SELECT TOP 1 TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND "
     "TIME<='2024-03-01 08:00:00' ORDER BY TIME DESC;",
     {{"2024-03-01 08:00:00", "1.5", "10"}}, true},
    {"PriorBetweenSamples",
     "SELECT TOP 1 TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND "
     "TIME<='2024-03-01 08:02:30' ORDER BY TIME DESC;",
     {{"2024-03-01 08:02:00", "3.5", "30"}}, true},
    {"PriorBeforeFirstSample",
     "SELECT TOP 1 TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T1' AND "
     "TIME<='2024-03-01 07:59:59' ORDER BY TIME DESC;",
     {}, true},
    {"RangeTwoTags",
     "SELECT TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND "
     "TIME<='2024-03-01 08:06:00' AND TIME>'2024-03-01 08:02:30' ORDER BY TIME ASC;",
     {{"2024-03-01 08:03:00", "4.5", "40"},
      {"2024-03-01 08:04:00", "5.5", "50"},
      {"2024-03-01 08:05:00", "6.5", "60"},
      {"2024-03-01 08:06:00", kNull, "70"}},
     true},
    {"RangeEmptyWindow",
     "SELECT TIME,N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T1' AND "
     "TIME<='2024-03-01 08:02:00' AND TIME>'2024-03-01 08:02:00' ORDER BY TIME ASC;",
     {}, true},
    {"RangeSecondOffsetGroup",
     "SELECT TIME,N_PARAM('T3') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T3' AND "
     "TIME<='2024-03-01 08:10:00' AND TIME>'2024-03-01 08:00:00' ORDER BY TIME ASC;",
     {{"2024-03-01 08:00:30", "100"}, {"2024-03-01 08:01:30", "200"}}, true},
    {"NParamOfOtherGroupIsNull",
     "SELECT TOP 1 TIME,N_PARAM('T3'),N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T1' AND "
     "TIME<='2024-03-01 08:01:00' ORDER BY TIME DESC;",
     {{"2024-03-01 08:01:00", kNull, "2.5"}}, true},
    {"PriorText",
     "SELECT TOP 1 TIME, TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='S1' AND "
     "TIME<='2024-03-01 08:03:00' ORDER BY TIME DESC;",
     {{"2024-03-01 08:02:00", "Growth"}}, true},
    {"RangeText",
     "SELECT TIME, TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='S1' AND TIME<='2024-03-01 08:05:00' "
     "AND TIME>'2024-03-01 08:02:00' ORDER BY TIME ASC;",
     {{"2024-03-01 08:04:00", "Idle"}, {"2024-03-01 08:05:00", "Inoculation"}}, true},
    {"PriorDiscreteSelfJoin",
     "SELECT TOP 1 a.DATE_VALUE, b.NUMBER_VALUE FROM SCHEMA.OAUSER.AG_D_DATA a, SCHEMA.OAUSER.AG_D_DATA b WHERE "
     "a.AG_PATH='P1' AND b.PARAMETER='Titer' AND a.AG_PATH=b.AG_PATH AND a.PS_NAME=b.PS_NAME AND "
     "a.DATE_VALUE<='2024-03-01 08:04:00' ORDER BY a.DATE_VALUE DESC;",
     {{"2024-03-01 08:03:00", "3.25"}}, true},
    {"RangeDiscreteSelfJoin",
     "SELECT a.DATE_VALUE, b.TEXT_VALUE FROM SCHEMA.OAUSER.AG_D_DATA a, SCHEMA.OAUSER.AG_D_DATA b WHERE "
     "a.AG_PATH='P1' AND b.PARAMETER='Operator' AND a.AG_PATH=b.AG_PATH AND a.PS_NAME=b.PS_NAME AND "
     "a.DATE_VALUE<='2024-03-01 09:00:00' AND a.DATE_VALUE>'2024-03-01 08:02:30' ORDER BY a.DATE_VALUE ASC;",
     {{"2024-03-01 08:03:00", "Ann"},
      {"2024-03-01 08:05:00", "O'Brien"},
      {"2024-03-01 08:06:00", "O'Brien"},
      {"2024-03-01 08:06:00", "O'Brien"}},
     true},

    // Batch data.
    {"BatchContinuousTwoTags",
     "SELECT TIME  , N_PARAM('T1'), N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PS_NAME='B1' AND "
     "PARAMETER='T2' AND OFFSET=0;",
     {{"2024-03-01 08:00:00", "1.5", "10"}}, true},
    {"BatchContinuousText",
     "SELECT TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='S1' AND PS_NAME='B2' AND OFFSET=0;",
     {{"Inoculation"}}, true},
    {"BatchDiscreteNumbers",
     "SELECT PS_DATE  , N_PARAM('Titer'), N_PARAM('Seed') FROM AG_D_DATA WHERE AG_PATH='P1' AND PS_NAME='B1';",
     std::vector<Row>(7, Row{"2024-03-01 08:00:00", "3.25", "1.5"}), false},
    {"BatchDiscreteTextWithoutSemicolon",
     "SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Operator' AND PS_NAME='B1'", {{"Ann"}}, true},
    {"BatchDiscreteDate",
     "SELECT DATE_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Batch End' AND PS_NAME='B1'",
     {{"2024-03-01 08:03:00"}}, true},
    {"BatchReplicateNumbers",
     "SELECT PS_DATE  , N_PARAM('R1'), N_PARAM('R2') FROM AG_R_DATA WHERE AG_PATH='P1' AND PS_NAME='B1';",
     {{"2024-03-01 08:00:00", "1", "42"},
      {"2024-03-01 08:00:00", "1", "42"},
      {"2024-03-01 08:00:00", "3", kNull},
      {"2024-03-01 08:00:00", "5", kNull},
      {"2024-03-01 08:00:00", "7", kNull},
      {"2024-03-01 08:00:00", "4", kNull},
      {"2024-03-01 08:00:00", kNull, kNull}},
     false},
    {"BatchTimesRunningBatch",
     "SELECT PS_NAME AS BATCH_ID, d_param('Parameter Set Date') AS 'Start_Time', d_param('Batch End') AS 'End_Time' "
     "from AG_D_DATA where AG_PATH='P1' and PS_NAME='B2';",
     std::vector<Row>(7, Row{"B2", "2024-03-01 08:05:00", kNull}), false},
    {"BatchTimesUnknownBatch",
     "SELECT PS_NAME AS BATCH_ID, d_param('Parameter Set Date') AS 'Start_Time', d_param('Batch End') AS 'End_Time' "
     "from AG_D_DATA where AG_PATH='P1' and PS_NAME='B9';",
     {}, false},
    {"ActiveBatchesEndedBatch",
     "SELECT PS_NAME AS 'BATCH_ID', d_param('Parameter Set Date') AS 'Start_Time', d_param('Batch End') AS 'End_Time' "
     "FROM ag_d_data WHERE AG_PATH='P1' AND d_param('Parameter Set Date') <= '2024-03-01 08:04:00' AND "
     "(d_param('Batch End') IS NULL OR d_param('Batch End') >= '2024-03-01 08:01:00');",
     std::vector<Row>(7, Row{"B1", "2024-03-01 08:00:00", "2024-03-01 08:03:00"}), false},
    {"ActiveBatchesRunningBatch",
     "SELECT PS_NAME AS 'BATCH_ID', d_param('Parameter Set Date') AS 'Start_Time', d_param('Batch End') AS 'End_Time' "
     "FROM ag_d_data WHERE AG_PATH='P1' AND d_param('Parameter Set Date') <= '2024-03-01 09:00:00' AND "
     "(d_param('Batch End') IS NULL OR d_param('Batch End') >= '2024-03-01 08:04:00');",
     std::vector<Row>(7, Row{"B2", "2024-03-01 08:05:00", kNull}), false},

    // Replicate data.
    {"ReplicateAveragesByGroup",
     "SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND (PARAMETER='R1') AND "
     "PS_NAME='B1' GROUP BY replicate_id('Sample') ORDER BY cast(replicate_id('Sample') as int);",
     {{"4"}, {"2"}, {"6"}}, true},
    {"ReplicateAveragesOtherKey",
     "SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND (PARAMETER='R1') AND "
     "PS_NAME='B1' GROUP BY replicate_id('Day') ORDER BY cast(replicate_id('Day') as int);",
     {{"4"}}, true},
    {"ReplicateValues",
     "SELECT AG_R_DATA.NUMBER_VALUE FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND (PARAMETER='R1') AND "
     "PS_NAME='B1';",
     {{"1"}, {"3"}, {"5"}, {"7"}, {"4"}, {kNull}}, false},
};

// Data source and site live for the whole suite, while each test gets a new connection. gtest
// calls SetUpTestSuite before the first SetUp, so the DSN is registered before any Open reads it.
class QueryShapes : public ::testing::TestWithParam<ShapeCase> {
protected:
    // Registers the DSN once over a database built from the small dataset. Every case reads the
    // same file, so no case may write to it.
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        site.Register({{"EmuShapes", site.MakeSmallDatabase("shapes.db"), ""}});
    }
    // Paired with the Create above. The suites and tests further down call Create again for data
    // sources of their own.
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }

    // Opened per test, so a statement left in a failed state cannot carry over into the next case.
    void SetUp() override { connection_.Open("DSN=EmuShapes"); }

    OdbcConnection connection_;
};

// Takes its argument by value, so the caller's rows stay in the order they arrived. Sorting uses
// Row's operator<, and both sides go through the same ordering.
std::vector<Row> Sorted(std::vector<Row> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Checks the full result: count, order when the case requires it, and each field as text, with
// NULL only where kNull stands.
TEST_P(QueryShapes, ReturnsTheRowsOfTheServer) {
    const ShapeCase& c = GetParam();
    OdbcStatement statement(connection_);
    const std::vector<Row> rows = statement.Query(c.sql);
    if (c.ordered) {
        EXPECT_EQ(rows, c.rows);
    } else {
        EXPECT_EQ(Sorted(rows), Sorted(c.rows));
    }
}

// Prefixes each statement with SQLite's EXPLAIN QUERY PLAN, whose rows are id, parent, notused and
// detail. A detail beginning with "SCAN " reads a whole table; a "SEARCH " step uses an index.
TEST_P(QueryShapes, ScansNoWholeTable) {
    OdbcStatement statement(connection_);
    const std::vector<Row> plan = statement.Query(std::string("EXPLAIN QUERY PLAN ") + GetParam().sql);
    // An empty plan would make the loop below pass with nothing checked.
    ASSERT_FALSE(plan.empty());
    for (const Row& step : plan) {
        // ASSERT stops the test before step[3] could be read past the end of a shorter row.
        ASSERT_EQ(step.size(), 4u);
        // A NULL detail becomes "", which does not start with "SCAN " and so passes.
        const std::string detail = step[3].value_or("");
        // rfind with position 0 only looks for a match at the very start, which makes it a
        // starts-with test.
        EXPECT_NE(detail.rfind("SCAN ", 0), 0u) << detail;
    }
}

// Every entry of kShapes becomes one instance of each TEST_P, named
// AdapterStatements/ReturnsTheRowsOfTheServer/<name> and so on.
INSTANTIATE_TEST_SUITE_P(AdapterStatements, QueryShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Where a server refuses a statement, so does the emulator: a time that is
// no timestamp, a table under a foreign qualifier, an N_PARAM whose key
// holds two rows of its parameter.
struct RefusalCase {
    // Name of the test instance, with the same rules as ShapeCase::name.
    const char* name;
    const char* sql;
    // The five-character SQLSTATE the diagnostic must start with. 22007 is an invalid datetime
    // format, 42S02 a base table that is not found, and 21000 a cardinality violation.
    const char* sqlState;
};

// Prints the case by its name in gtest's failure output.
std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

// Rows under path P9, set apart from the small dataset. 'Twice' has two rows at 08:00:00 (1.0 and
// 2.0). 'Once' has one row at 08:00:00 (3.0) and one at 08:05:00 (4.0). Batch B1 has one 'Start'
// row and two 'Dose' rows. These pairs are what make a key hold two rows of one parameter.
const char kStrictRows[] = R"(
    INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) VALUES
      ('P9', 'Twice', '2024-03-01 08:00:00', 1.0), ('P9', 'Twice', '2024-03-01 08:00:00', 2.0),
      ('P9', 'Once', '2024-03-01 08:00:00', 3.0), ('P9', 'Once', '2024-03-01 08:05:00', 4.0);
    INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, NUMBER_VALUE) VALUES
      ('P9', 'Start', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:00:00', NULL),
      ('P9', 'Dose', 'B1', '2024-03-01 08:00:00', NULL, 1.5),
      ('P9', 'Dose', 'B1', '2024-03-01 08:00:00', NULL, 2.5);)";

// Worked example for TwoRowsForContinuousNParam: the subquery gives MAX(DATE_VALUE) of 'Start',
// which is 08:00:00. The outer 'Once' row at that time is one row, but N_PARAM('Twice') finds two
// rows, 1.0 and 2.0, under the same key, so the emulator answers 21000. TwoRowsForDiscreteNParam
// does the same with the two 'Dose' rows of B1. The time cases give an empty string, a one-digit
// hour, 30 February, a word, and a literal on the left of the comparison.
const RefusalCase kRefusals[] = {
    {"EmptyTime",
     "SELECT TIME,N_PARAM('Once') FROM AG_C_DATA WHERE AG_PATH='P9' AND PARAMETER='Once' AND TIME<='' AND "
     "TIME>'2024-03-01 07:00:00' ORDER BY TIME ASC;",
     "22007"},
    {"HourOfOneDigit",
     "SELECT TOP 1 TIME,N_PARAM('Once') FROM AG_C_DATA WHERE AG_PATH='P9' AND PARAMETER='Once' AND "
     "TIME<='2024-03-01 8:00:00' ORDER BY TIME DESC;",
     "22007"},
    {"NoSuchDay",
     "SELECT TOP 1 a.DATE_VALUE, b.NUMBER_VALUE FROM SCHEMA.OAUSER.AG_D_DATA a, SCHEMA.OAUSER.AG_D_DATA b WHERE "
     "a.AG_PATH='P9' AND b.PARAMETER='Start' AND a.AG_PATH=b.AG_PATH AND a.PS_NAME=b.PS_NAME AND "
     "a.DATE_VALUE<='2024-02-30 08:00:00' ORDER BY a.DATE_VALUE DESC;",
     "22007"},
    {"TextBesideDParam",
     "SELECT PS_NAME AS 'BATCH_ID' FROM ag_d_data WHERE AG_PATH='P9' AND d_param('Start') <= 'today';", "22007"},
    {"LiteralOnTheLeft", "SELECT TIME FROM AG_C_DATA WHERE AG_PATH='P9' AND '2024-03-01T08:00:00' < TIME;", "22007"},
    {"ForeignSchema", "SELECT AG_R_DATA.NUMBER_VALUE FROM OTHER.OAUSER.AG_R_DATA WHERE AG_PATH='P9';", "42S02"},
    {"ForeignOwner",
     "SELECT TOP 1 a.DATE_VALUE FROM SCHEMA.DBO.AG_D_DATA a WHERE a.AG_PATH='P9' ORDER BY a.DATE_VALUE DESC;",
     "42S02"},
    {"TwoRowsForContinuousNParam",
     "SELECT N_PARAM('Twice') FROM AG_C_DATA WHERE AG_PATH='P9' AND PARAMETER='Once' AND TIME=(SELECT "
     "MAX(DATE_VALUE) FROM AG_D_DATA WHERE AG_PATH='P9' AND PARAMETER='Start');",
     "21000"},
    {"TwoRowsForDiscreteNParam", "SELECT PS_DATE  , N_PARAM('Dose') FROM AG_D_DATA WHERE AG_PATH='P9' AND PS_NAME='B1';",
     "21000"},
};

// Same shape as QueryShapes, over strict.db built from kStrictRows instead of the small dataset.
class StrictServer : public ::testing::TestWithParam<RefusalCase> {
protected:
    // Register takes a list of entries of data source name, database file and extra settings. Here
    // there is one entry, with no extra settings.
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        site.Register({{"EmuStrict", site.MakeDatabase("strict.db", kStrictRows), ""}});
    }
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }

    // A new connection per case, so that one refusal leaves nothing behind for the next case.
    void SetUp() override { connection_.Open("DSN=EmuStrict"); }

    OdbcConnection connection_;
};

// ExecDirect returns the raw SQLRETURN, so SQL_SUCCESS_WITH_INFO also fails the first check. The
// full diagnostic is printed when the SQLSTATE differs.
TEST_P(StrictServer, RefusesWithTheServersState) {
    OdbcStatement statement(connection_);
    EXPECT_EQ(statement.ExecDirect(GetParam().sql), SQL_ERROR);
    // Diagnostic is expected to begin with the SQLSTATE, so its first five characters are compared
    // with the case's state.
    EXPECT_EQ(statement.Diagnostic().substr(0, 5), GetParam().sqlState) << statement.Diagnostic();
}

// Instances are named Refusals/RefusesWithTheServersState/<name>.
INSTANTIATE_TEST_SUITE_P(Refusals, StrictServer, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The forms a server takes as timestamps are compared as times, whatever
// their spelling, and its own qualifier names its tables.
TEST(StrictServerAccepts, DatesFractionsAndItsOwnQualifier) {
    // A site of its own for this test alone, built from the same rows as the strict suite, and
    // destroyed at the end.
    EmulatorSite& site = EmulatorSite::Create();
    site.Register({{"EmuAccepts", site.MakeDatabase("accepts.db", kStrictRows), ""}});
    {
        OdbcConnection connection;
        connection.Open("DSN=EmuAccepts");
        OdbcStatement statement(connection);
        // The only 'Once' row at or after 08:05:00.
        const Row at0805 = {"2024-03-01 08:05:00"};
        // Compared as text, "2024-03-01 08:05:00" sorts before "2024-03-01 08:05:00.000", because
        // it is a prefix of it. The row comes back only if both sides are compared as times.
        EXPECT_EQ(statement.Query("SELECT TIME FROM AG_C_DATA WHERE AG_PATH='P9' AND PARAMETER='Once' AND "
                                  "TIME>='2024-03-01 08:05:00.000';"),
                  std::vector<Row>{at0805});
        // 08:04:59.5 leaves out the 08:00 row and keeps the 08:05 one. The date-only bound
        // '2024-03-02' is read as midnight of the next day, so the 08:05 row stays inside it.
        EXPECT_EQ(statement.Query("SELECT TIME FROM AG_C_DATA WHERE AG_PATH='P9' AND PARAMETER='Once' AND "
                                  "TIME>'2024-03-01 08:04:59.5' AND TIME<'2024-03-02';"),
                  std::vector<Row>{at0805});
        // The qualifier in lower case is still the server's own. TIME<=08:00:00 keeps only the 3.0
        // row, which reads back as "3".
        EXPECT_EQ(statement.Query("SELECT NUMBER_VALUE FROM schema.oauser.AG_C_DATA WHERE AG_PATH='P9' AND "
                                  "PARAMETER='Once' AND TIME<='2024-03-01 08:00:00';"),
                  std::vector<Row>{{"3"}});
        // Fewer rows of the parameter than of the outer one at a time are no
        // ambiguity: they pair by occurrence, and a row left over has none.
        EXPECT_EQ(statement.Query("SELECT N_PARAM('Once') FROM AG_C_DATA WHERE AG_PATH='P9' AND PARAMETER='Twice';"),
                  (std::vector<Row>{{"3"}, {std::nullopt}}));
    }
    // Reached only after the inner block has closed the statement and the connection.
    EmulatorSite::Destroy();
}

// Rows that another connection adds between two statements count in the
// next one: the pairing of an outer key's rows, which N_PARAM keeps from one
// column to the next, is looked up again once the file has changed.
TEST(StrictServerAccepts, AnNParamSeesRowsAddedBetweenStatements) {
    // The file is kept by name so that a second handle can write to it directly, outside ODBC.
    EmulatorSite& site = EmulatorSite::Create();
    const std::string database = site.MakeDatabase("changing.db", kStrictRows);
    site.Register({{"EmuChanging", database, ""}});
    {
        OdbcConnection connection;
        connection.Open("DSN=EmuChanging");
        OdbcStatement statement(connection);
        // Reads two columns per outer 'Twice' row at 08:00:00: N_PARAM('Once') and
        // N_PARAM('Twice').
        const std::string read = "SELECT N_PARAM('Once'),N_PARAM('Twice') FROM AG_C_DATA WHERE AG_PATH='P9' AND "
                                 "PARAMETER='Twice' AND TIME='2024-03-01 08:00:00';";
        // Outer rows 1.0 and 2.0, 'Once' rows 3.0 only. They pair by occurrence: 3 goes with 1,
        // and nothing is left for 2.
        EXPECT_EQ(statement.Query(read), (std::vector<Row>{{"3", "1"}, {std::nullopt, "2"}}));
        {
            // The inner scope closes this handle before the next read, so the insert is complete
            // before the emulator reads again.
            const verdanta_emulator::SqliteHandle other = verdanta_emulator::OpenSqlite(database, false);
            verdanta_emulator::ExecSqlite(other.get(), "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) "
                                                       "VALUES ('P9', 'Twice', '2024-03-01 08:00:00', 5.0), "
                                                       "('P9', 'Once', '2024-03-01 08:00:00', 6.0);");
        }
        // After the insert, the outer rows are 1, 2 and 5 and the 'Once' rows are 3 and 6. They
        // pair as {3,1}, {6,2} and {NULL,5}, which is only possible if the pairing is looked up
        // again.
        EXPECT_EQ(statement.Query(read), (std::vector<Row>{{"3", "1"}, {"6", "2"}, {std::nullopt, "5"}}));
    }
    EmulatorSite::Destroy();
}

// A database made before N_PARAM had its own index answers the same, one
// lookup per call.
TEST(StrictServerAccepts, ADatabaseWithoutTheKeyIndexPairsTheSame) {
    EmulatorSite& site = EmulatorSite::Create();
    // Built from kStrictRows, so it holds the same P9 rows as the strict suite.
    const std::string database = site.MakeDatabase("older.db", kStrictRows);
    {
        const verdanta_emulator::SqliteHandle db = verdanta_emulator::OpenSqlite(database, false);
        // Dropped before the DSN is registered and first connected, so the emulator never sees the
        // index.
        verdanta_emulator::ExecSqlite(db.get(), "DROP INDEX IX_C_KEY;");
    }
    site.Register({{"EmuOlder", database, ""}});
    {
        OdbcConnection connection;
        connection.Open("DSN=EmuOlder");
        OdbcStatement statement(connection);
        // Same pairing as with the index: {3,1} and {NULL,2}.
        EXPECT_EQ(statement.Query("SELECT N_PARAM('Once'),N_PARAM('Twice') FROM AG_C_DATA WHERE AG_PATH='P9' AND "
                                  "PARAMETER='Twice' AND TIME='2024-03-01 08:00:00';"),
                  (std::vector<Row>{{"3", "1"}, {std::nullopt, "2"}}));
        // a parameter held twice where the outer one is held once: the server's cardinality error
        OdbcStatement twice(connection);
        // A separate statement handle, so its Diagnostic belongs to this call only.
        EXPECT_EQ(twice.ExecDirect("SELECT N_PARAM('Twice') FROM AG_C_DATA WHERE AG_PATH='P9' AND PARAMETER='Once' "
                                   "AND TIME='2024-03-01 08:00:00';"),
                  SQL_ERROR);
        // Even without the index, two 'Twice' rows under a single outer 'Once' row still give
        // 21000.
        EXPECT_EQ(twice.Diagnostic().substr(0, 5), "21000") << twice.Diagnostic();
    }
    EmulatorSite::Destroy();
}

// A key of a wide path holds many more rows than a read of a few of its
// parameters needs: that read looks each value up, a read of many reads the
// key once; both answer the same.
TEST(StrictServerAccepts, AWidePathAnswersFewAndManyColumnsAlike) {
    // Builds one INSERT of 36 rows: parameters T0 to T11, each at 08:00, 08:01 and 08:02. Each
    // value is parameter*10+minute, so T9 at 08:02 holds 92.
    std::string rows = "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) VALUES ";
    for (int parameter = 0; parameter < 12; ++parameter) {
        for (int minute = 0; minute < 3; ++minute) {
            // Only the first tuple, at parameter 0 and minute 0, has no leading comma. The minute
            // is a single digit because it stays below 3.
            rows += std::string(parameter + minute == 0 ? "" : ", ") + "('W', 'T" + std::to_string(parameter) +
                    "', '2024-03-01 08:0" + std::to_string(minute) + ":00', " +
                    std::to_string(parameter * 10 + minute) + ")";
        }
    }
    EmulatorSite& site = EmulatorSite::Create();
    // The semicolon ends the INSERT built above.
    site.Register({{"EmuWide", site.MakeDatabase("wide.db", rows + ";"), ""}});
    {
        OdbcConnection connection;
        connection.Open("DSN=EmuWide");
        // One statement handle serves all three reads, so any state the wide read leaves behind
        // would show in the third one.
        OdbcStatement statement(connection);
        // T9 comes last in the key's index order
        const std::vector<Row> few = {{"90"}, {"91"}, {"92"}};
        // Three outer 'T5' rows in time order give T9's 90, 91 and 92.
        EXPECT_EQ(statement.Query("SELECT N_PARAM('T9') FROM AG_C_DATA WHERE AG_PATH='W' AND PARAMETER='T5' ORDER BY "
                                  "TIME;"),
                  few);
        // For each minute m, the row is T1 10+m, T2 20+m and T11 110+m.
        EXPECT_EQ(statement.Query("SELECT N_PARAM('T1'),N_PARAM('T2'),N_PARAM('T11') FROM AG_C_DATA WHERE AG_PATH='W' "
                                  "AND PARAMETER='T5' ORDER BY TIME;"),
                  (std::vector<Row>{{"10", "20", "110"}, {"11", "21", "111"}, {"12", "22", "112"}}));
        // The same read as the first, repeated after the three-column read, must still give the
        // same rows.
        EXPECT_EQ(statement.Query("SELECT N_PARAM('T9') FROM AG_C_DATA WHERE AG_PATH='W' AND PARAMETER='T5' ORDER BY "
                                  "TIME;"),
                  few);
    }
    EmulatorSite::Destroy();
}

// A read of more columns than SQLite's result can hold (2,000) fails with
// SQLite's own words; one of 2,000 columns reads.
TEST(StrictServerLimits, AResultOfMoreColumnsThanSqliteHoldsFailsClearly) {
    // Built from kStrictRows; the window below holds only the 'Once' row at 08:00:00.
    EmulatorSite& site = EmulatorSite::Create();
    site.Register({{"EmuLimits", site.MakeDatabase("limits.db", kStrictRows), ""}});
    {
        OdbcConnection connection;
        connection.Open("DSN=EmuLimits");
        // Builds a statement of exactly `columns` columns: TIME plus columns-1 copies of
        // N_PARAM('Once'). For example, 3 gives TIME,N_PARAM('Once'),N_PARAM('Once').
        const auto statement = [](int columns) {
            std::string sql = "SELECT TIME";
            for (int i = 1; i < columns; ++i) sql += ",N_PARAM('Once')";
            return sql + " FROM AG_C_DATA WHERE AG_PATH='P9' AND PARAMETER='Once' AND TIME<='2024-03-01 08:00:00' AND "
                         "TIME>'2024-03-01 07:00:00' ORDER BY TIME ASC;";
        };
        // Separate statements, so the refusal's diagnostic does not mix with the successful read.
        OdbcStatement widest(connection);
        // 2000 columns, exactly at SQLite's default limit on result columns.
        const std::vector<Row> rows = widest.Query(statement(2000));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].size(), 2000u);
        // The last column is N_PARAM('Once') of the 08:00 row, which holds 3.0.
        EXPECT_EQ(rows[0].back(), Field("3"));
        OdbcStatement tooWide(connection);
        // 2001 columns is one past the limit.
        EXPECT_EQ(tooWide.ExecDirect(statement(2001)), SQL_ERROR);
        EXPECT_NE(tooWide.Diagnostic().find("too many columns in result set"), std::string::npos)
            << tooWide.Diagnostic();
    }
    // Tears down this test's site.
    EmulatorSite::Destroy();
}

}  // namespace
}  // namespace emulator_test
