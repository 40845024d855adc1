// The batch read: one value per tag in a named batch, through the exports
// against the small plant dataset, with the statements checked in the
// emulator's trace.

#include <climits>

#include "BatchHost.h"

namespace {

using namespace tessel::testing;
using ::testing::ElementsAre;

// A default Cell, the expected content of a tag that has no value in the batch.
const Cell kEmpty;

class BatchRead : public BatchHost {
protected:
    // Each test opens the connection "Plant" on the small plant dataset.
    void SetUp() override { connection_ = Open("Plant", "Plant"); }

    // Reads at k0800 unless a time is given. A call that fails leaves `vector` at 0, and the empty
    // list then fails the caller's comparison instead of crashing on TakeCells.
    std::vector<Cell> Batch(const std::vector<tessel2_tag>& tags, const char* batch, tessel2_time time = k0800)
    {
        tessel2_vector vector = 0;
        EXPECT_EQ(readBatchEx(connection_, tags.data(), static_cast<uint32_t>(tags.size()), batch, time, &vector),
                  TESSEL2_OK);
        return vector != 0 ? TakeCells(vector) : std::vector<Cell>();
    }

    tessel2_tag Tag(const std::string& name) { return TagOf(connection_, "P1", name); }

    tessel2_connection connection_ = 0;
};

TEST_F(BatchRead, ContinuousTagsReadTheBatchRowAtOffsetZero)
{
    // T1 and T2 share one statement filtered on T2, the last of them. S1 and T3 each get their
    // own, so the trace has three statements for four tags; T3 comes back empty.
    const std::vector<tessel2_tag> tags = {Tag("T1"), Tag("T2"), Tag("S1"), Tag("T3")};
    BrowseSite::TakeTrace();
    EXPECT_THAT(Batch(tags, "B2"), ElementsAre(6.5f, 60.0f, "Inoculation", kEmpty));
    EXPECT_EQ(BrowseSite::TakeTrace(),
              "SELECT TIME  , N_PARAM('T1'), N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PS_NAME='B2' AND "
              "PARAMETER='T2' AND OFFSET=0;\n"
              "SELECT TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='S1' AND PS_NAME='B2' AND "
              "OFFSET=0;\n"
              "SELECT TIME  , N_PARAM('T3') FROM AG_C_DATA WHERE AG_PATH='P1' AND PS_NAME='B2' AND PARAMETER='T3' "
              "AND OFFSET=0;\n");
}

TEST_F(BatchRead, DiscreteAndReplicateTagsReadTheParameterSet)
{
    // Titer and Seed share an AG_D_DATA statement, and R2 and R1 an AG_R_DATA one. Operator and
    // Batch End each read their own column; those two texts end without a semicolon.
    const std::vector<tessel2_tag> tags = {Tag("Titer"),      Tag("Operator"), Tag("Batch End"),
                                           Tag("Seed"),       Tag("R2"),       Tag("R1")};
    BrowseSite::TakeTrace();
    // A date tag reads DATE_VALUE and arrives as text; replicate tags take
    // the first row of their parameter set.
    EXPECT_THAT(Batch(tags, "B1"), ElementsAre(3.25f, "Ann", "2024-03-01 08:03:00", 1.5f, 42.0f, 1.0f));
    EXPECT_EQ(BrowseSite::TakeTrace(),
              "SELECT PS_DATE  , N_PARAM('Titer'), N_PARAM('Seed') FROM AG_D_DATA WHERE AG_PATH='P1' AND "
              "PS_NAME='B1';\n"
              "SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Operator' AND PS_NAME='B1'\n"
              "SELECT DATE_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Batch End' AND PS_NAME='B1'\n"
              "SELECT PS_DATE  , N_PARAM('R2'), N_PARAM('R1') FROM AG_R_DATA WHERE AG_PATH='P1' AND "
              "PS_NAME='B1';\n");
}

TEST_F(BatchRead, TheTimeHasNoEffectAndAnUnknownBatchGivesEmptyCells)
{
    // Lot lives in P2, which has no batch B2.
    const std::vector<tessel2_tag> tags = {Tag("T1"), Tag("Operator"), TagOf(connection_, "P2", "Lot")};
    // The same cells at time 0, k0800 and INT_MAX show the time argument is ignored; Lot is empty
    // because P2 has no B2.
    const std::vector<Cell> expected = {6.5f, "O'Brien", kEmpty};
    for (const tessel2_time time : {0, k0800, INT_MAX}) {
        EXPECT_EQ(Batch(tags, "B2", time), expected) << time;
    }
    // The plain form reads the clock for its time.
    tessel2_vector plain = 0;
    ASSERT_EQ(readBatch(connection_, tags.data(), 3, "B2", &plain), TESSEL2_OK);
    EXPECT_EQ(TakeCells(plain), expected);

    // An unknown batch still succeeds (Batch expects TESSEL2_OK), with one empty cell per tag.
    EXPECT_THAT(Batch(tags, "B9"), ElementsAre(kEmpty, kEmpty, kEmpty));
}

TEST_F(BatchRead, ArgumentsAreCheckedBeforeAnyStatement)
{
    const tessel2_tag t1 = Tag("T1");
    BrowseSite::TakeTrace();
    const tessel2_tag single[] = {t1};
    // A valid tag followed by a zero handle: the whole call is rejected, not just the second tag.
    const tessel2_tag withZero[] = {t1, 0};
    tessel2_vector vector = 77;
    struct Case {
        const char* name;
        tessel2_status status;
    };
    const Case cases[] = {
        {"zero connection", readBatchEx(0, single, 1, "B1", k0800, &vector)},
        {"no tag array", readBatchEx(connection_, nullptr, 1, "B1", k0800, &vector)},
        {"no tags", readBatchEx(connection_, single, 0, "B1", k0800, &vector)},
        {"no batch", readBatchEx(connection_, single, 1, nullptr, k0800, &vector)},
        {"negative time", readBatchEx(connection_, single, 1, "B1", -1, &vector)},
        {"no slot", readBatchEx(connection_, single, 1, "B1", k0800, nullptr)},
        {"zero tag", readBatchEx(connection_, withZero, 2, "B1", k0800, &vector)},
        {"stale connection", readBatchEx(connection_ ^ 0x01000000u, single, 1, "B1", k0800, &vector)},
        {"a connection as a tag", readBatchEx(connection_, &connection_, 1, "B1", k0800, &vector)},
        {"plain: no batch", readBatch(connection_, single, 1, nullptr, &vector)},
        {"plain: zero tag", readBatch(connection_, withZero, 2, "B1", &vector)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, TESSEL2_INVALID_ARGUMENT) << c.name;
    }
    // Every rejected call left the output slot at its preset 77.
    EXPECT_EQ(vector, 77u);
    // An empty trace shows that no statement reached the server for any of these cases.
    EXPECT_EQ(BrowseSite::TakeTrace(), "");
}

}  // namespace
