// Aggregated batch nodes: configured nodes that answer batch times and
// active batches across several AG paths, each with its own field names.

#include <algorithm>
#include <cstdint>

#include "BatchHost.h"

namespace {

using namespace tessel::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Paths A, B and C, each naming its batch times differently. Batch X runs
// in B (08:10-08:20) and in C (09:00-09:30); Y in A from 09:45, not ended.
const char kPaths[] = R"(
    DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; DELETE FROM AG_D_DATA;
    INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('A', 1, 1);
    INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
      ('A', 'StartA', 'date', 'D', NULL), ('A', 'EndA', 'date', 'D', NULL);
    INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE) VALUES
      ('A', 'StartA', 'Y', '2024-03-01 09:45:00', '2024-03-01 09:45:00'),
      ('B', 'StartB', 'X', '2024-03-01 08:10:00', '2024-03-01 08:10:00'),
      ('B', 'EndB', 'X', '2024-03-01 08:10:00', '2024-03-01 08:20:00'),
      ('C', 'StartC', 'X', '2024-03-01 09:00:00', '2024-03-01 09:00:00'),
      ('C', 'EndC', 'X', '2024-03-01 09:00:00', '2024-03-01 09:30:00');)";

// Line aggregates paths A, B and C, each with its own start and stop fields. Nothing lists no
// path, so it has nothing to ask.
const char kNodes[] = "    <AggregatedBatchNode Name=\"Line\">\n"
                      "        <agpath Name=\"A\" StartTimeField=\"StartA\" StopTimeField=\"EndA\" />\n"
                      "        <agpath Name=\"B\" StartTimeField=\"StartB\" StopTimeField=\"EndB\" />\n"
                      "        <agpath Name=\"C\" StartTimeField=\"StartC\" StopTimeField=\"EndC\" />\n"
                      "    </AggregatedBatchNode>\n"
                      "    <AggregatedBatchNode Name=\"Nothing\" />\n";

// SetUp loads kPaths into the "Configured" site, then opens the connection "Aggregated" on it with
// kNodes. Only A is in AG_MANIFEST, so only A becomes a path node of its own.
class AggregatedNode : public BatchHost {
protected:
    void SetUp() override
    {
        BrowseSite::Execute("Configured", kPaths);
        connection_ = Open("Aggregated", "Configured", kNodes);
    }

    // The batch-times statement sent to one path, with field names Start<path> and End<path> as
    // configured in kNodes, e.g. d_param('StartB') and d_param('EndB') for path B.
    std::string TimesQuery(const char* path, const char* batch)
    {
        return (std::string("SELECT PS_NAME AS BATCH_ID, d_param('Start") + path + "') AS 'Start_Time', d_param('End" +
                path + "') AS 'End_Time' from AG_D_DATA where AG_PATH='" + path + "' and PS_NAME='" + batch + "';");
    }

    tessel2_connection connection_ = 0;
};

TEST_F(AggregatedNode, TheNodesFollowThePathNodesInConfigurationOrder)
{
    // B and C are not in the manifest, so they appear only inside Line; the aggregated nodes come
    // after the path nodes and carry no tags.
    EXPECT_THAT(NodeNames(connection_), ElementsAre("A", "Line", "Nothing"));
    uint32_t tags = 99;
    ASSERT_EQ(nodeGetNumTags(NodeOf(connection_, "Line"), &tags), TESSEL2_OK);
    EXPECT_EQ(tags, 0u);
    // Each node is logged once it is built.
    std::vector<std::string> added;
    // rfind with position 0 matches only at the start, so this keeps the entries that begin with
    // the prefix.
    for (const std::string& entry : LogEntries(ConnectionLog("Aggregated"))) {
        if (entry.rfind("Debug: Connection::Adding", 0) == 0) {
            added.push_back(entry);
        }
    }
    EXPECT_THAT(added, ElementsAre("Debug: Connection::Adding AG Path A from AG Manifest.",
                                   "Debug: Connection::Adding configured aggregated batch node Line.",
                                   "Debug: Connection::Adding configured aggregated batch node Nothing."));

    // Configured paths replace the manifest; the aggregated nodes still
    // follow them.
    const tessel2_connection configured =
        Open("Both", "Configured",
             std::string("    <agpaths>\n        <agpath Name=\"C\" StartTimeField=\"s\" StopTimeField=\"e\" />\n"
                         "    </agpaths>\n") +
                 kNodes);
    // The configured agpaths list names only C, so C takes A's place ahead of the aggregated
    // nodes.
    EXPECT_THAT(NodeNames(configured), ElementsAre("C", "Line", "Nothing"));
}

TEST_F(AggregatedNode, BatchTimesComeFromTheFirstPathThatKnowsTheBatch)
{
    const tessel2_node line = NodeOf(connection_, "Line");
    tessel2_time start = 77;
    tessel2_time end = 77;
    // A has no X and answers empty, then B has it: 08:10 is k0800 + 600 and 08:20 is k0800 + 1200.
    ASSERT_EQ(getBatchTimes(line, "X", k0800, &start, &end), TESSEL2_OK);
    EXPECT_EQ(start, k0800 + 600);
    EXPECT_EQ(end, k0800 + 1200);
    // C also knows X but is not asked.
    EXPECT_EQ(BrowseSite::TakeTrace(), TimesQuery("A", "X") + "\n" + TimesQuery("B", "X") + "\n");
    EXPECT_THAT(LogEntries(ConnectionLog("Aggregated")).back(),
                "Debug: AggregatedBatchNode::GetBatchTimes: Query completed, found batch times in AG path: B");

    // Y of A is running; an unknown batch is asked of every path.
    ASSERT_EQ(getBatchTimes(line, "Y", k0800, &start, &end), TESSEL2_OK);
    // Y starts at 09:45, which is 105 minutes or 6300 s after 08:00; A stores no EndA for it, so
    // the end is -1.
    EXPECT_EQ(start, k0800 + 6300);
    EXPECT_EQ(end, -1);
    BrowseSite::TakeTrace();
    // Z is unknown everywhere: all three paths are asked in order, and both outputs are -1 with
    // status TESSEL2_OK.
    ASSERT_EQ(getBatchTimes(line, "Z", k0800, &start, &end), TESSEL2_OK);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(BrowseSite::TakeTrace(),
              TimesQuery("A", "Z") + "\n" + TimesQuery("B", "Z") + "\n" + TimesQuery("C", "Z") + "\n");
}

TEST_F(AggregatedNode, ActiveBatchesComePathByPath)
{
    tessel2_vector vector = 0;
    // The window runs from 08:00 to 10:00, that is k0800 to k0800 + 7200.
    ASSERT_EQ(getActiveBatches(NodeOf(connection_, "Line"), k0800, k0800 + 7200, &vector), TESSEL2_OK);
    // Neither by time nor by name: A's batch first, then B's, then C's; X
    // is listed once for each path that has it.
    EXPECT_THAT(TakeCells(vector), ElementsAre(BatchCell("Y", k0800 + 6300, -1),
                                               BatchCell("X", k0800 + 600, k0800 + 1200),
                                               BatchCell("X", k0800 + 3600, k0800 + 5400)));
    // The trace starts with A's statement, with the window ends written as local texts: 10:00
    // bounds the start field and 08:00 the end field.
    const std::string trace = BrowseSite::TakeTrace();
    EXPECT_THAT(trace, ::testing::StartsWith("SELECT PS_NAME AS 'BATCH_ID', d_param('StartA') AS 'Start_Time', "
                                             "d_param('EndA') AS 'End_Time' FROM ag_d_data WHERE AG_PATH='A' AND "
                                             "d_param('StartA') <= '2024-03-01 10:00:00' AND (d_param('EndA') IS "
                                             "NULL OR d_param('EndA') >= '2024-03-01 08:00:00');\n"));
    EXPECT_THAT(trace, ::testing::HasSubstr("WHERE AG_PATH='C' AND d_param('StartC') <="));
    // Three newlines mean exactly three statements, one per path.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 3);
}

TEST_F(AggregatedNode, ANodeWithoutPathsHasNoBatches)
{
    const tessel2_node nothing = NodeOf(connection_, "Nothing");
    tessel2_vector vector = 0;
    // A window from 0 to INT32_MAX still gives nothing: Nothing has no path to query.
    ASSERT_EQ(getActiveBatches(nothing, 0, INT32_MAX, &vector), TESSEL2_OK);
    EXPECT_THAT(TakeCells(vector), IsEmpty());
    tessel2_time start = 77;
    tessel2_time end = 77;
    ASSERT_EQ(getBatchTimes(nothing, "X", k0800, &start, &end), TESSEL2_OK);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    // An empty trace confirms that neither call sent any statement.
    EXPECT_EQ(BrowseSite::TakeTrace(), "");
}

}  // namespace
