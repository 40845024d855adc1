// The demo dataset generator: one day of three units, read back with the
// adapter's statements through the driver.
#include "EmulatorSite.h"
#include "OdbcTestClient.h"
#include "dataset/DemoDatasetGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace emulator_test {
namespace {

// The dataset is generated once for the suite. Each test then opens its own connection to it.
class DemoDataset : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        verdanta_emulator::DemoDatasetOptions options;
        // One day at one sample a minute.
        options.minutes = 24 * 60;
        // Writes the database file and returns its row and batch counts, which the tests compare
        // against the queries.
        counts_ = verdanta_emulator::GenerateDemoDataset(site.Path("demo.db"), options);
        site.Register({{"EmuDemo", site.Path("demo.db"), ""}});
    }
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }

    // gtest builds a new fixture object for each test, so every test gets a fresh connection.
    void SetUp() override { connection_.Open("DSN=EmuDemo"); }

    // Each call allocates its own statement, which is released when the call returns.
    std::vector<Row> Query(const std::string& sql) {
        OdbcStatement statement(connection_);
        return statement.Query(sql);
    }

    static verdanta_emulator::DemoDatasetCounts counts_;
    OdbcConnection connection_;
};

// A static data member that is not inline needs this definition outside the class.
verdanta_emulator::DemoDatasetCounts DemoDataset::counts_;

TEST_F(DemoDataset, SizeFollowsTheOptions) {
    // Three units, five continuous parameters, one sample a minute.
    EXPECT_EQ(counts_.continuousRows, 3 * 5 * 24 * 60);
    // Example: 3 × 5 × 1440 = 21600, compared as the text of the single COUNT cell.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM AG_C_DATA"), (std::vector<Row>{{std::to_string(counts_.continuousRows)}}));
    // Units start 3 hours apart, a batch every 12 hours: 2 batches each.
    EXPECT_EQ(counts_.batches, 6);
}

TEST_F(DemoDataset, ManifestAndCatalogue) {
    EXPECT_EQ(Query("SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;"),
              (std::vector<Row>{{"Imports:\\Kovane\\Unit1"}, {"Imports:\\Kovane\\Unit2"}, {"Imports:\\Kovane\\Unit3"}}));
    EXPECT_EQ(Query("SELECT DISTINCT OFFSET_GROUP from AG_PARAMETER_PROPERTIES WHERE AG_PATH='Imports:\\Kovane\\Unit1' "
                    "AND PARAMETER_TYPE='C';"),
              (std::vector<Row>{{"OG1"}, {"OG2"}}));
    const auto discrete = Query("SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE "
                                "AG_PATH='Imports:\\Kovane\\Unit1' AND PARAMETER_TYPE='D';");
    // Finding each pair leaves the order and the other discrete parameters unchecked.
    EXPECT_NE(std::find(discrete.begin(), discrete.end(), Row{"Parameter Set Date", "date"}), discrete.end());
    EXPECT_NE(std::find(discrete.begin(), discrete.end(), Row{"Operator", "string"}), discrete.end());
}

// Example: if Agitation samples fall at 00:00:30 and 00:01:30, the latest row at or before
// 00:01:00 is at 00:00:30.
TEST_F(DemoDataset, SecondOffsetGroupIsHalfAMinuteLater) {
    EXPECT_EQ(Query("SELECT TOP 1 TIME,N_PARAM('Dissolved Oxygen'),N_PARAM('Agitation') FROM AG_C_DATA WHERE "
                    "AG_PATH='Imports:\\Kovane\\Unit1' AND PARAMETER='Agitation' AND TIME<='2024-03-01 00:01:00' "
                    "ORDER BY TIME DESC;")[0][0],
              Field("2024-03-01 00:00:30"));
}

TEST_F(DemoDataset, BatchesHaveTimesAndTheLastOfUnit3IsStillRunning) {
    const auto batches = Query(
        "SELECT PS_NAME AS 'BATCH_ID', d_param('Parameter Set Date') AS 'Start_Time', d_param('Batch End') AS "
        "'End_Time' FROM ag_d_data WHERE AG_PATH='Imports:\\Kovane\\Unit3' AND d_param('Parameter Set Date') <= "
        "'2024-03-02 00:00:00' AND (d_param('Batch End') IS NULL OR d_param('Batch End') >= '2024-03-01 00:00:00');");
    // The read can return a batch more than once, so the rows are collapsed into a set. Unit 3
    // starts six hours in: one batch runs 06:00 to 16:00, and the next starts at 18:00 with no
    // end, which comes back as NULL.
    std::set<Row> distinct(batches.begin(), batches.end());
    EXPECT_EQ(distinct, (std::set<Row>{{"U3-B0001", "2024-03-01 06:00:00", "2024-03-01 16:00:00"},
                                       {"U3-B0002", "2024-03-01 18:00:00", std::nullopt}}));
}

TEST_F(DemoDataset, CurrentAndBatchReadsFindTheirRows) {
    const auto current = Query(
        "SELECT N_PARAM('Temperature'),N_PARAM('pH') FROM AG_C_DATA WHERE AG_PATH='Imports:\\Kovane\\Unit1' AND "
        "PARAMETER='pH' AND TIME=(SELECT MAX(DATE_VALUE) FROM AG_D_DATA WHERE AG_PATH='Imports:\\Kovane\\Unit1' AND "
        "PARAMETER='pH_End Timestamp');");
    ASSERT_EQ(current.size(), 1u);
    // Both N_PARAM columns must be non-NULL for the latest pH end time.
    EXPECT_TRUE(current[0][0] && current[0][1]);
    const auto batch = Query(
        "SELECT TIME  , N_PARAM('Temperature'), N_PARAM('pH') FROM AG_C_DATA WHERE AG_PATH='Imports:\\Kovane\\Unit2' "
        "AND PS_NAME='U2-B0002' AND PARAMETER='pH' AND OFFSET=0;");
    ASSERT_EQ(batch.size(), 1u);
    // Example: Unit 2 starts three hours in, and its second batch starts 12 hours later, at 15:00.
    // OFFSET=0 picks that batch's first row.
    EXPECT_EQ(batch[0][0], Field("2024-03-01 15:00:00"));
}

TEST_F(DemoDataset, ReplicateGroupsAverageInSampleOrder) {
    const auto averages = Query(
        "SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='Imports:\\Kovane\\Unit1') AND "
        "(PARAMETER='Glucose') AND PS_NAME='U1-B0001' GROUP BY replicate_id('Sample') ORDER BY "
        "cast(replicate_id('Sample') as int);");
    ASSERT_EQ(averages.size(), 12u);
    // Glucose is consumed: each sample's average is below the one before.
    for (size_t i = 1; i < averages.size(); ++i) {
        // Each average must be strictly below the one before it.
        EXPECT_LT(std::stod(*averages[i][0]), std::stod(*averages[i - 1][0])) << "sample " << i + 1;
    }
}

TEST_F(DemoDataset, EveryNParamKeyHoldsOneRowOfItsParameter) {
    // The emulator refuses an N_PARAM whose key holds two rows, as a server
    // does: the demo must never have such a key.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM (SELECT 1 FROM AG_C_DATA GROUP BY AG_PATH, PARAMETER, TIME "
                    "HAVING COUNT(*) > 1)"),
              std::vector<Row>{{"0"}});
    EXPECT_EQ(Query("SELECT COUNT(*) FROM (SELECT 1 FROM AG_D_DATA GROUP BY AG_PATH, PS_NAME, PARAMETER "
                    "HAVING COUNT(*) > 1)"),
              std::vector<Row>{{"0"}});
    EXPECT_EQ(Query("SELECT COUNT(*) FROM (SELECT 1 FROM AG_R_DATA GROUP BY AG_PATH, PS_NAME, REPLICATE, PARAMETER "
                    "HAVING COUNT(*) > 1)"),
              std::vector<Row>{{"0"}});
}

}  // namespace
}  // namespace emulator_test
