// Database failures on the way of each batch call, set off by the
// emulator's fault switches: code 1, the caller's line in the connection's
// log, the export's line in the default log, a closed database that the
// next call opens again.

#include <functional>

#include "BatchHost.h"

namespace {

using namespace tessel::testing;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Settings give P1 its own start and stop fields and add the aggregated node Line over P1, so
// batch times and active batches can be run on both a plain node and an aggregated one.
const char kPlantSettings[] = "    <setting key=\"StopTimeField\" value=\"Batch End\" />\n"
                              "    <AggregatedBatchNode Name=\"Line\">\n"
                              "        <agpath Name=\"P1\" StartTimeField=\"Parameter Set Date\" "
                              "StopTimeField=\"Batch End\" />\n"
                              "    </AggregatedBatchNode>\n";

class Failure : public BatchHost {
protected:
    void SetUp() override
    {
        // SetUp runs before each test; tags_ holds T1 then R1, and the reads depend on that order:
        // BatchRead expects 1.5 then 1.0, DiscreteRead an empty vector for T1 and six cells for
        // R1.
        connection_ = Open("Plant", "Plant", kPlantSettings);
        p1_ = NodeOf(connection_, "P1");
        line_ = NodeOf(connection_, "Line");
        tags_ = {TagOf(connection_, "P1", "T1"), TagOf(connection_, "P1", "R1")};
    }

    // Adds one row to the emulator's fault table; kind picks the failure, and match is a piece of
    // the targeted statement's text such as "and PS_NAME" or "ag_d_data"; both are pasted into
    // quoted literals unescaped, so they must not hold a single quote.
    static void Arm(const std::string& kind, const std::string& match)
    {
        BrowseSite::Execute("Plant", "INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE, MATCH) VALUES ('" + kind +
                                         "', '08S01', 'link down', '" + match + "');");
    }

    // The batch calls: each checks that its out values stay untouched on
    // failure and are right on success.
    tessel2_status BatchTimes(tessel2_node node)
    {
        // 77 serves as a sentinel: on failure both out values must still hold it.
        tessel2_time start = 77;
        tessel2_time end = 77;
        const tessel2_status status = getBatchTimes(node, "B1", k0800, &start, &end);
        if (status != TESSEL2_OK) {
            EXPECT_EQ(start, 77);
            EXPECT_EQ(end, 77);
        } else {
            EXPECT_EQ(start, k0800);
        }
        return status;
    }

    tessel2_status ActiveBatches(tessel2_node node)
    {
        tessel2_vector vector = 77;
        // A window of 600 seconds from k0800; on success two batches are expected.
        const tessel2_status status = getActiveBatches(node, k0800, k0800 + 600, &vector);
        if (status != TESSEL2_OK) {
            EXPECT_EQ(vector, 77u);
        } else {
            EXPECT_EQ(TakeCells(vector).size(), 2u);
        }
        return status;
    }

    tessel2_status BatchRead()
    {
        tessel2_vector vector = 77;
        const tessel2_status status = readBatchEx(connection_, tags_.data(), 2, "B1", k0800, &vector);
        if (status != TESSEL2_OK) {
            EXPECT_EQ(vector, 77u);
        } else {
            EXPECT_THAT(TakeCells(vector), ElementsAre(1.5f, 1.0f));
        }
        return status;
    }

    tessel2_status DiscreteRead()
    {
        // Both slots are seeded so a failed read can be shown to write neither.
        tessel2_vector vectors[2] = {77, 77};
        const tessel2_status status = readDiscrete(connection_, tags_.data(), 2, "B1", k0800, vectors);
        if (status != TESSEL2_OK) {
            EXPECT_THAT(vectors, ElementsAre(77u, 77u));
        } else {
            EXPECT_TRUE(TakeCells(vectors[0]).empty());
            EXPECT_EQ(TakeCells(vectors[1]).size(), 6u);
        }
        return status;
    }

    // Zero until SetUp fills them.
    tessel2_connection connection_ = 0;
    tessel2_node p1_ = 0;
    tessel2_node line_ = 0;
    std::vector<tessel2_tag> tags_;
};

TEST_F(Failure, ADatabaseErrorFailsTheCallAndTheNextCallReopens)
{
    EMULATOR_ONLY_TEST("fault switches");
    // The emulator's text of the failure follows the caller's words.
    const std::string down = " Exception caught: [Verdanta][Emulator]link down. The connection was closed.";
    const std::string lost = " Exception caught: [Verdanta][Emulator]Communication link failure. The connection "
                             "was closed.";
    struct Case {
        const char* name;
        const char* kind;
        const char* match;
        std::function<tessel2_status()> call;
        std::string connectionLine;
        const char* defaultLine;
    };
    // The cases cover all three fault kinds across the plain node, the aggregated node and both
    // reads; the batch read's line nests the fetcher's own exception text inside the caller's.
    const Case cases[] = {
        {"batch times", "fail_statement", "and PS_NAME", [this] { return BatchTimes(p1_); },
         "Error: OffsetGroup::GetBatchTimes" + down, "tessel2_nodeGetBatchTimes: Operation failed."},
        {"active batches", "fail_fetch", "ag_d_data", [this] { return ActiveBatches(p1_); },
         "Error: OffsetGroup::GetActiveBatches" + down, "tessel2_nodeGetActiveBatches: Operation failed."},
        {"aggregated batch times", "fail_statement", "and PS_NAME", [this] { return BatchTimes(line_); },
         "Error: AggregatedBatchNode::GetBatchTimes" + down, "tessel2_nodeGetBatchTimes: Operation failed."},
        {"aggregated active batches", "drop_connection", "ag_d_data", [this] { return ActiveBatches(line_); },
         "Error: AggregatedBatchNode::GetActiveBatches" + lost, "tessel2_nodeGetActiveBatches: Operation failed."},
        {"batch read", "fail_statement", "OFFSET=0", [this] { return BatchRead(); },
         "Error: OffsetGroup::ReadBatchData: Exception caught: RetrieveVecData::Fetch" + down,
         "tessel2_connectionReadBatchDataEx: Operation failed."},
        {"discrete read", "fail_fetch", "AG_R_DATA", [this] { return DiscreteRead(); },
         "Error: OffsetGroup::ReadDiscreteData" + down, "tessel2_connectionReadDiscreteData: Operation failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs grow across cases, so the counts are taken before arming and EntriesAfter
        // yields only this case's lines.
        const std::size_t logged = LogEntries(ConnectionLog("Plant")).size();
        const std::size_t failures = LogEntries(data_.DefaultLog()).size();
        Arm(c.kind, c.match);
        EXPECT_EQ(c.call(), TESSEL2_FAILED);
        const std::vector<std::string> entries = EntriesAfter(ConnectionLog("Plant"), logged);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back(), c.connectionLine);
        // The default log gets exactly one line per failure, naming the exported call.
        EXPECT_THAT(EntriesAfter(data_.DefaultLog(), failures), ElementsAre(std::string("Error: ") + c.defaultLine));

        // The database was closed: the next call connects again and works.
        EXPECT_EQ(c.call(), TESSEL2_OK);
        // Skipping the failing call's lines leaves the retry's lines, which must begin with the
        // reconnect pair.
        const std::vector<std::string> after = EntriesAfter(ConnectionLog("Plant"), logged + entries.size());
        ASSERT_GE(after.size(), 2u);
        EXPECT_THAT(std::vector<std::string>(after.begin(), after.begin() + 2),
                    ElementsAre("Debug: OpenDBConnection: Connecting...", "Debug: OpenDBConnection: Connected."));
    }
}

// A database that cannot be reopened raises the adapter's own failure,
// which the batch calls log in their other form.
TEST_F(Failure, ARefusedReconnectIsLoggedAsTheCallersException)
{
    EMULATOR_ONLY_TEST("fault switches");
    // A failed statement first closes the database, so every later call must reconnect and meets
    // the refusal armed next.
    Arm("fail_statement", "ag_d_data");
    ASSERT_EQ(ActiveBatches(p1_), TESSEL2_FAILED);
    // The refusal row has no MATCH, since it targets the connect step rather than a statement.
    BrowseSite::Execute("Plant", "INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE) VALUES ('refuse_connect', "
                                 "'08001', 'server asleep');");
    struct Case {
        const char* name;
        std::function<tessel2_status()> call;
        const char* connectionLine;
    };
    const Case cases[] = {
        {"batch times", [this] { return BatchTimes(p1_); },
         "Error: OffsetGroup::GetBatchTimes: Exception caught: OpenDBConnection: "},
        {"active batches", [this] { return ActiveBatches(p1_); },
         "Error: OffsetGroup::GetActiveBatches: Exception caught: OpenDBConnection: "},
        {"aggregated batch times", [this] { return BatchTimes(line_); },
         "Error: AggregatedBatchNode::GetBatchTimes: Exception caught: OpenDBConnection: "},
        {"aggregated active batches", [this] { return ActiveBatches(line_); },
         "Error: AggregatedBatchNode::GetActiveBatches: Exception caught: OpenDBConnection: "},
        {"discrete read", [this] { return DiscreteRead(); },
         "Error: OffsetGroup::ReadDiscreteData: Exception caught: OpenDBConnection: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), TESSEL2_FAILED);
        // The line starts with the caller's method and the adapter's OpenDBConnection prefix, and
        // the server's message appears later in it.
        EXPECT_THAT(LogEntries(ConnectionLog("Plant")).back(), AllOf(StartsWith(c.connectionLine),
                                                                     HasSubstr("server asleep")));
    }
    // Each case fails again, so the refusal holds for repeated calls until every fault row is
    // deleted; only then does the next call reconnect and succeed.
    BrowseSite::Execute("Plant", "DELETE FROM EMULATOR_FAULTS;");
    EXPECT_EQ(ActiveBatches(p1_), TESSEL2_OK);
}

}  // namespace
