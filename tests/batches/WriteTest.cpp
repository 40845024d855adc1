// The writes: checked and dispatched like a read, logged by each offset
// group reached, never sent to the database.

#include <cstdint>

#include "BatchHost.h"

namespace {

using namespace tessel::testing;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A historical write logs this line once for each offset group that each row reaches, so the
// counts below are multiples of it.
const std::string kHistoricalLine = "Debug: WriteHistoricalData was called, but is not implemented";
const std::string kBatchLine = "Debug: WriteBatchData was called, but is not implemented";

// Opens the Plant connection and resolves four tags of P1 in an order that interleaves the groups.
// It then drops the trace and notes the number of log entries, so each test counts only what its
// own writes add.
class Write : public BatchHost {
protected:
    void SetUp() override
    {
        connection_ = Open("Plant", "Plant");
        // Offset groups G1 (T1, T2) and G2 (T3) and the discrete group.
        tags_ = {TagOf(connection_, "P1", "T1"), TagOf(connection_, "P1", "T3"), TagOf(connection_, "P1", "T2"),
                 TagOf(connection_, "P1", "Titer")};
        // Drops the database trace left by opening, so TearDown's empty-trace check covers only
        // the writes.
        BrowseSite::TakeTrace();
        logged_ = LogEntries(ConnectionLog("Plant")).size();
    }

    void TearDown() override
    {
        // A write must issue no database statement, so any trace left here fails the test.
        EXPECT_EQ(BrowseSite::TakeTrace(), "");
        BatchHost::TearDown();
    }

    // What the connection's log gained since the last call.
    std::vector<std::string> NewEntries()
    {
        // logged_ advances by the number of entries returned, so each call sees only the entries
        // added since the last one.
        std::vector<std::string> entries = EntriesAfter(ConnectionLog("Plant"), logged_);
        logged_ += entries.size();
        return entries;
    }

    tessel2_connection connection_ = 0;
    std::vector<tessel2_tag> tags_;
    std::size_t logged_ = 0;
};

TEST_F(Write, EachRowReachesEveryOffsetGroupOfItsTags)
{
    const tessel2_vector rows[] = {NewVector(4), NewVector(4)};
    // The four tags span three groups (G1, G2 and the discrete group), so two rows give 2 × 3 = 6
    // lines.
    EXPECT_EQ(writeHistoricalEx(connection_, tags_.data(), 4, k0800, 60, 2, rows), TESSEL2_OK);
    EXPECT_THAT(NewEntries(), AllOf(SizeIs(6), Each(kHistoricalLine)));
    // The plain form writes a single row, which gives 3 lines.
    EXPECT_EQ(writeHistorical(connection_, tags_.data(), 4, k0800, rows[1]), TESSEL2_OK);
    EXPECT_THAT(NewEntries(), AllOf(SizeIs(3), Each(kHistoricalLine)));
    // One group only: one line per row, also where the row times pass the
    // 32-bit range.
    const tessel2_vector single[] = {NewVector(1), NewVector(1), NewVector(1)};
    // One tag with three rows from INT32_MAX in steps of INT32_MAX puts the last row at 3 ×
    // INT32_MAX = 6442450941, well past 32 bits.
    EXPECT_EQ(writeHistoricalEx(connection_, tags_.data(), 1, INT32_MAX, INT32_MAX, 3, single), TESSEL2_OK);
    EXPECT_THAT(NewEntries(), ElementsAre(kHistoricalLine, kHistoricalLine, kHistoricalLine));

    // A batch write takes one vector for all four tags and logs once per group, which gives 3
    // lines.
    EXPECT_EQ(writeBatchEx(connection_, tags_.data(), 4, "B1", k0800, rows[0]), TESSEL2_OK);
    EXPECT_THAT(NewEntries(), AllOf(SizeIs(3), Each(kBatchLine)));
    EXPECT_EQ(writeBatch(connection_, tags_.data(), 4, "B1", rows[0]), TESSEL2_OK);
    EXPECT_THAT(NewEntries(), AllOf(SizeIs(3), Each(kBatchLine)));

    // The vectors stay the caller's.
    for (const tessel2_vector vector : {rows[0], rows[1], single[0], single[1], single[2]}) {
        // vectorFree still returns OK for each vector, which shows that no write freed or kept
        // them.
        EXPECT_EQ(vectorFree(vector), TESSEL2_OK);
    }
}

// A row's vector is checked only when its turn comes. Rows before a bad one are already dispatched
// and logged, yet the call still returns TESSEL2_INVALID_ARGUMENT.
TEST_F(Write, ARowVectorIsCheckedJustBeforeItsRow)
{
    const tessel2_vector good = NewVector(4);
    const tessel2_vector shortRow = NewVector(3);
    struct Case {
        const char* name;
        std::vector<tessel2_vector> rows;
        // The number of rows dispatched before the bad one; each logs 3 lines.
        std::size_t dispatchedRows;
    };
    // A short vector or a zero handle at index 1 leaves 1 row dispatched (3 lines), a freed vector
    // at index 2 leaves 2 rows (6 lines), and a five-cell first row leaves 0.
    const Case cases[] = {
        {"second row one cell short", {good, shortRow, good}, 1},
        {"second row zero", {good, 0, good}, 1},
        {"third row freed", {good, good, NewVector(4)}, 2},
        {"first row one cell long", {NewVector(5), good}, 0},
    };
    // Frees the third case's last vector before it is used, so that case passes the handle of a
    // freed vector.
    EXPECT_EQ(vectorFree(cases[2].rows[2]), TESSEL2_OK);
    for (const Case& c : cases) {
        // Four tags, a start of k0800 and a 60-second interval are the same in every case; only
        // the rows differ.
        EXPECT_EQ(writeHistoricalEx(connection_, tags_.data(), 4, k0800, 60, static_cast<uint32_t>(c.rows.size()),
                                    c.rows.data()),
                  TESSEL2_INVALID_ARGUMENT)
            << c.name;
        EXPECT_THAT(NewEntries(), AllOf(SizeIs(3 * c.dispatchedRows), Each(kHistoricalLine))) << c.name;
    }
    // The vector freed at the start is not freed again; only the three that are still live are
    // freed here.
    for (const tessel2_vector vector : {good, shortRow, cases[3].rows[0]}) {
        EXPECT_EQ(vectorFree(vector), TESSEL2_OK);
    }
}

// Every argument failure is returned before any row is dispatched, so no log line appears at all.
TEST_F(Write, ArgumentsAreCheckedBeforeAnythingIsDispatched)
{
    const tessel2_vector four = NewVector(4);
    const tessel2_vector three = NewVector(3);
    const tessel2_vector freed = NewVector(4);
    ASSERT_EQ(vectorFree(freed), TESSEL2_OK);
    // A zero handle sits in the last place, and the other three tags are valid.
    const tessel2_tag withZero[] = {tags_[0], tags_[1], tags_[2], 0};
    const tessel2_vector rows[] = {four};
    // Flipping one bit gives a non-zero value that differs from the open connection's handle; it
    // must be refused just as zero is.
    const tessel2_connection stale = connection_ ^ 0x01000000u;
    struct Case {
        const char* name;
        tessel2_status status;
    };
    // Every call runs while the array is built, so the single NewEntries check after the loop
    // covers all of them.
    const Case cases[] = {
        {"historical: zero connection", writeHistoricalEx(0, tags_.data(), 4, k0800, 60, 1, rows)},
        {"historical: no tags", writeHistoricalEx(connection_, nullptr, 4, k0800, 60, 1, rows)},
        {"historical: zero count", writeHistoricalEx(connection_, tags_.data(), 0, k0800, 60, 1, rows)},
        {"historical: negative start", writeHistoricalEx(connection_, tags_.data(), 4, -1, 60, 1, rows)},
        {"historical: negative interval", writeHistoricalEx(connection_, tags_.data(), 4, k0800, -60, 1, rows)},
        {"historical: no rows", writeHistoricalEx(connection_, tags_.data(), 4, k0800, 60, 0, rows)},
        {"historical: no row array", writeHistoricalEx(connection_, tags_.data(), 4, k0800, 60, 1, nullptr)},
        {"historical: zero tag", writeHistoricalEx(connection_, withZero, 4, k0800, 60, 1, rows)},
        {"historical: stale connection", writeHistoricalEx(stale, tags_.data(), 4, k0800, 60, 1, rows)},
        {"historical plain: negative time", writeHistorical(connection_, tags_.data(), 4, -1, four)},
        {"historical plain: zero vector", writeHistorical(connection_, tags_.data(), 4, k0800, 0)},
        {"batch: zero connection", writeBatchEx(0, tags_.data(), 4, "B1", k0800, four)},
        {"batch: no tags", writeBatchEx(connection_, nullptr, 4, "B1", k0800, four)},
        {"batch: zero count", writeBatchEx(connection_, tags_.data(), 0, "B1", k0800, four)},
        {"batch: no batch", writeBatchEx(connection_, tags_.data(), 4, nullptr, k0800, four)},
        {"batch: negative time", writeBatchEx(connection_, tags_.data(), 4, "B1", -1, four)},
        {"batch: zero vector", writeBatchEx(connection_, tags_.data(), 4, "B1", k0800, 0)},
        {"batch: freed vector", writeBatchEx(connection_, tags_.data(), 4, "B1", k0800, freed)},
        {"batch: vector one cell short", writeBatchEx(connection_, tags_.data(), 4, "B1", k0800, three)},
        {"batch: short vector and zero tag", writeBatchEx(connection_, withZero, 4, "B1", k0800, three)},
        {"batch: zero tag", writeBatchEx(connection_, withZero, 4, "B1", k0800, four)},
        {"batch: stale connection", writeBatchEx(stale, tags_.data(), 4, "B1", k0800, four)},
        {"batch plain: vector one cell short", writeBatch(connection_, tags_.data(), 4, "B1", three)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, TESSEL2_INVALID_ARGUMENT) << c.name;
    }
    // Not even the cases whose other arguments are valid dispatched anything.
    EXPECT_THAT(NewEntries(), IsEmpty());
    EXPECT_EQ(vectorFree(four), TESSEL2_OK);
    EXPECT_EQ(vectorFree(three), TESSEL2_OK);
}

TEST_F(Write, TheDiscreteWriteIsNotSupported)
{
    const tessel2_vector vector = NewVector(4);
    // Even with every argument zero, null or negative, the result is not-supported rather than
    // invalid-argument.
    EXPECT_EQ(writeDiscrete(0, nullptr, 0, nullptr, -1, nullptr), TESSEL2_NOT_SUPPORTED);
    EXPECT_EQ(writeDiscrete(connection_, tags_.data(), 4, "B1", k0800, &vector), TESSEL2_NOT_SUPPORTED);
    // Neither call logs anything.
    EXPECT_THAT(NewEntries(), IsEmpty());
    EXPECT_EQ(vectorFree(vector), TESSEL2_OK);
}

}  // namespace
