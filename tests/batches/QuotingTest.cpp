// Names that hold a single quote: the batch name from the host and every
// name from the database or the configuration reach the server doubled
// inside their literals, and the server finds what they name.

#include "BatchHost.h"

namespace {

using namespace tessel::testing;
using ::testing::ElementsAre;

// Replaces the site's rows with one path whose every name, offset group and text value holds a
// single quote, written doubled as SQL literals need; Rep's has two replicates with ID '3' (2.0,
// 4.0) and one with ID '1' (8.0).
const char kQuotedSite[] = R"(
    DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; DELETE FROM AG_C_DATA; DELETE FROM AG_D_DATA;
    DELETE FROM AG_R_DATA;
    INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('Unit''s', 1, 1);
    INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
      ('Unit''s', 'Temp''C', 'double', 'C', 'G''1'), ('Unit''s', 'Note''s', 'string', 'C', 'G''1'),
      ('Unit''s', 'Start''s', 'date', 'D', NULL), ('Unit''s', 'End''s', 'date', 'D', NULL),
      ('Unit''s', 'Op''s', 'string', 'D', NULL), ('Unit''s', 'Dose''s', 'double', 'D', NULL),
      ('Unit''s', 'Rep''s', 'double', 'R', NULL);
    INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE, PS_NAME, OFFSET) VALUES
      ('Unit''s', 'Temp''C', '2024-03-01 08:00:00', 21.5, NULL, 'B''1', 0),
      ('Unit''s', 'Note''s', '2024-03-01 08:00:00', NULL, 'it''s on', 'B''1', 0);
    INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, NUMBER_VALUE, TEXT_VALUE) VALUES
      ('Unit''s', 'Start''s', 'B''1', '2024-03-01 08:00:00', '2024-03-01 08:00:00', NULL, NULL),
      ('Unit''s', 'End''s', 'B''1', '2024-03-01 08:00:00', '2024-03-01 08:03:00', NULL, NULL),
      ('Unit''s', 'Op''s', 'B''1', '2024-03-01 08:00:00', NULL, NULL, 'O''Neil'),
      ('Unit''s', 'Dose''s', 'B''1', '2024-03-01 08:00:00', NULL, 2.5, NULL);
    INSERT INTO AG_R_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, REPLICATE, REPLICATE_KEY, REPLICATE_ID,
                           NUMBER_VALUE) VALUES
      ('Unit''s', 'Rep''s', 'B''1', '2024-03-01 08:00:00', 1, 'Key''s', '3', 2.0),
      ('Unit''s', 'Rep''s', 'B''1', '2024-03-01 08:00:00', 2, 'Key''s', '3', 4.0),
      ('Unit''s', 'Rep''s', 'B''1', '2024-03-01 08:00:00', 3, 'Key''s', '1', 8.0);)";

// The start and stop fields, the grouping key and the aggregated node's path all carry quotes, so
// names that come from the configuration are tested along with those from the database.
const char kQuotedSettings[] =
    "    <setting key=\"StartTimeField\" value=\"Start's\" />\n"
    "    <setting key=\"StopTimeField\" value=\"End's\" />\n"
    "    <discretetags>\n"
    "        <discretetag Name=\"Rep's\" AGPath=\"Unit's\" GroupByReplicateID=\"Key's\" />\n"
    "    </discretetags>\n"
    "    <AggregatedBatchNode Name=\"Line\">\n"
    "        <agpath Name=\"Unit's\" StartTimeField=\"Start's\" StopTimeField=\"End's\" />\n"
    "    </AggregatedBatchNode>\n";

class Quoting : public BatchHost {};

TEST_F(Quoting, EveryNameInALiteralIsDoubledAndFindsItsRows)
{
    // The site is rewritten before Open, so the connection sees only the quoted rows.
    BrowseSite::Execute("Quote", kQuotedSite);
    const tessel2_connection connection = Open("Quote", "Quote", kQuotedSettings);
    const tessel2_node unit = NodeOf(connection, "Unit's");
    const tessel2_node line = NodeOf(connection, "Line");
    const std::vector<tessel2_tag> tags = {TagOf(connection, "Unit's", "Temp'C"), TagOf(connection, "Unit's", "Note's"),
                                           TagOf(connection, "Unit's", "Dose's"), TagOf(connection, "Unit's", "Op's")};
    const tessel2_tag rep = TagOf(connection, "Unit's", "Rep's");
    // Drains the trace so the expected text below starts with the first read.
    BrowseSite::TakeTrace();

    tessel2_vector values = 0;
    ASSERT_EQ(readBatchEx(connection, tags.data(), 4, "B'1", k0800, &values), TESSEL2_OK);
    // Quoted text values come back single, not doubled.
    EXPECT_THAT(TakeCells(values), ElementsAre(21.5f, "it's on", 2.5f, "O'Neil"));

    // The plain node and the aggregated Line both read the same row, so times and active each
    // appear twice in the trace.
    for (const tessel2_node node : {unit, line}) {
        tessel2_time start = 0;
        tessel2_time end = 0;
        ASSERT_EQ(getBatchTimes(node, "B'1", k0800, &start, &end), TESSEL2_OK);
        EXPECT_EQ(start, k0800);
        // The End's row is three minutes after the Start's row, hence 180 seconds.
        EXPECT_EQ(end, k0800 + 180);
        tessel2_vector batches = 0;
        // The batch starts inside the 60-second window and ends after its start, so it counts as
        // active.
        ASSERT_EQ(getActiveBatches(node, k0800, k0800 + 60, &batches), TESSEL2_OK);
        EXPECT_THAT(TakeCells(batches), ElementsAre(BatchCell("B'1", k0800, k0800 + 180)));
    }

    tessel2_vector replicates = 0;
    ASSERT_EQ(readDiscrete(connection, &rep, 1, "B'1", k0800, &replicates), TESSEL2_OK);
    // Group '1' averages to 8.0 and group '3' to (2.0 + 4.0) / 2 = 3.0; the integer cast puts 1
    // before 3.
    EXPECT_THAT(TakeCells(replicates), ElementsAre(8.0f, 3.0f));

    const std::string times = "SELECT PS_NAME AS BATCH_ID, d_param('Start''s') AS 'Start_Time', d_param('End''s') "
                              "AS 'End_Time' from AG_D_DATA where AG_PATH='Unit''s' and PS_NAME='B''1';\n";
    const std::string active = "SELECT PS_NAME AS 'BATCH_ID', d_param('Start''s') AS 'Start_Time', d_param('End''s') "
                               "AS 'End_Time' FROM ag_d_data WHERE AG_PATH='Unit''s' AND d_param('Start''s') <= "
                               "'2024-03-01 08:01:00' AND (d_param('End''s') IS NULL OR d_param('End''s') >= "
                               "'2024-03-01 08:00:00');\n";
    // Four statements for the four tags: numeric and text continuous, then numeric and text
    // discrete, each name doubled, before the node queries and the grouped replicate average.
    EXPECT_EQ(BrowseSite::TakeTrace(),
              "SELECT TIME  , N_PARAM('Temp''C') FROM AG_C_DATA WHERE AG_PATH='Unit''s' AND PS_NAME='B''1' AND "
              "PARAMETER='Temp''C' AND OFFSET=0;\n"
              "SELECT TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='Unit''s' AND PARAMETER='Note''s' AND PS_NAME='B''1' "
              "AND OFFSET=0;\n"
              "SELECT PS_DATE  , N_PARAM('Dose''s') FROM AG_D_DATA WHERE AG_PATH='Unit''s' AND PS_NAME='B''1';\n"
              "SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH='Unit''s' AND PARAMETER='Op''s' AND PS_NAME='B''1'\n" +
                  times + active + times + active +
                  "SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='Unit''s') AND "
                  "(PARAMETER='Rep''s') AND PS_NAME='B''1' GROUP BY replicate_id('Key''s') ORDER BY "
                  "cast(replicate_id('Key''s') as int);\n");
}

}  // namespace
