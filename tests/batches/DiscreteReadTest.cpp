// The discrete read: every replicate value of a tag in a batch, or one
// average per replicate group when the configuration names the grouping.

#include <climits>

#include "BatchHost.h"

namespace {

using namespace tessel::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Configuration fragment that lists R1 under P1 as a discrete tag grouped by the replicate ID key
// Sample; only R1 is named, so R2 on the same path keeps the ungrouped query.
const char kGroupedR1[] = "    <discretetags>\n"
                          "        <discretetag Name=\"R1\" AGPath=\"P1\" GroupByReplicateID=\"Sample\" />\n"
                          "    </discretetags>\n";

// Fixture that adds one helper over BatchHost to run a discrete read and unpack every returned
// slot into cells.
class DiscreteRead : public BatchHost {
protected:
    // One vector of cells per tag.
    std::vector<std::vector<Cell>> Discrete(tessel2_connection connection, const std::vector<tessel2_tag>& tags,
                                            const char* batch, tessel2_time time = k0800)
    {
        // The slots start as zero handles, so a slot that readDiscrete leaves unset can be told
        // apart from one holding an empty vector.
        std::vector<tessel2_vector> vectors(tags.size());
        // EXPECT rather than ASSERT: a bad status is reported but the slots are still unpacked,
        // and unset ones show as the marker below.
        EXPECT_EQ(readDiscrete(connection, tags.data(), static_cast<uint32_t>(tags.size()), batch, time,
                               vectors.data()),
                  TESSEL2_OK);
        std::vector<std::vector<Cell>> cells;
        for (tessel2_vector vector : vectors) {
            // A zero handle becomes the one-cell marker "no vector", so IsEmpty() matches only a
            // real empty vector; TakeCells is only called on nonzero handles.
            cells.push_back(vector != 0 ? TakeCells(vector) : std::vector<Cell>{"no vector"});
        }
        return cells;
    }
};

TEST_F(DiscreteRead, AGroupedTagAveragesEachReplicateGroupInNumericOrder)
{
    const tessel2_connection connection = Open("Grouped", "Plant", kGroupedR1);
    const std::vector<tessel2_tag> tags = {TagOf(connection, "P1", "R1"), TagOf(connection, "P1", "R2"),
                                           TagOf(connection, "P1", "T1"), TagOf(connection, "P1", "Titer")};
    // Draining the trace and counting the log entries here means the checks below see only what
    // the discrete read produced, not the statements and lines from opening and tag lookup.
    BrowseSite::TakeTrace();
    const std::size_t logged = LogEntries(ConnectionLog("Grouped")).size();

    // Groups 2, 9 and 10 (not 10 before 9); continuous and discrete tags
    // get empty vectors.
    EXPECT_THAT(Discrete(connection, tags, "B1"),
                ElementsAre(ElementsAre(4.0f, 2.0f, 6.0f), ElementsAre(42.0f), IsEmpty(), IsEmpty()));
    // Ordering by the integer cast of replicate_id('Sample') is what puts group 2 before 9 and 10;
    // a text ordering would put "10" before "2" and "9".
    const std::string grouped = "SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND "
                                "(PARAMETER='R1') AND PS_NAME='B1' GROUP BY replicate_id('Sample') ORDER BY "
                                "cast(replicate_id('Sample') as int);";
    // R2 has no grouping entry, so it gets the raw NUMBER_VALUE select with no GROUP BY; T1 and
    // Titer add no statement at all, since the trace holds only these two.
    const std::string plain = "SELECT AG_R_DATA.NUMBER_VALUE FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND "
                              "(PARAMETER='R2') AND PS_NAME='B1';";
    EXPECT_EQ(BrowseSite::TakeTrace(), grouped + "\n" + plain + "\n");
    // Each query logs its Executing line and then one Value line per returned row, in row order,
    // before the next query starts.
    EXPECT_THAT(EntriesAfter(ConnectionLog("Grouped"), logged),
                ElementsAre("Information: OffsetGroup::ReadDiscreteData: Executing query: " + grouped,
                            "Information: OffsetGroup::ReadDiscreteData: Value: 4",
                            "Information: OffsetGroup::ReadDiscreteData: Value: 2",
                            "Information: OffsetGroup::ReadDiscreteData: Value: 6",
                            "Information: OffsetGroup::ReadDiscreteData: Executing query: " + plain,
                            "Information: OffsetGroup::ReadDiscreteData: Value: 42"));
}

TEST_F(DiscreteRead, AnUngroupedTagGetsEveryValueWithNullAsZero)
{
    // No settings are passed, so there is no discretetags section and R1 is read ungrouped.
    const tessel2_connection connection = Open("Plant", "Plant");
    const tessel2_tag r1 = TagOf(connection, "P1", "R1");
    // Six cells for B1, with the row whose value is NULL read back as 0.0f.
    const auto allOfB1 = ElementsAre(1.0f, 3.0f, 5.0f, 7.0f, 4.0f, 0.0f);
    // The same tag twice fills both columns; the time has no effect.
    for (const tessel2_time time : {0, INT_MAX}) {
        // Both 0 and INT_MAX pass the argument check, which rejects only negative times; streaming
        // time labels a failure with the time that caused it.
        EXPECT_THAT(Discrete(connection, {r1, r1}, "B1", time), ElementsAre(allOfB1, allOfB1)) << time;
    }
    EXPECT_THAT(Discrete(connection, {r1}, "B2"), ElementsAre(ElementsAre(9.5f)));
    // B9 has no rows: the slot gets an empty vector, not a zero handle, which would show as "no
    // vector".
    EXPECT_THAT(Discrete(connection, {r1}, "B9"), ElementsAre(IsEmpty()));
}

TEST_F(DiscreteRead, ArgumentsAreCheckedBeforeAnyStatement)
{
    const tessel2_connection connection = Open("Plant", "Plant");
    const tessel2_tag r1 = TagOf(connection, "P1", "R1");
    BrowseSite::TakeTrace();
    const tessel2_tag single[] = {r1};
    // A zero tag anywhere in the array rejects the whole call, even when the tags before it are
    // valid.
    const tessel2_tag withZero[] = {r1, 0};
    // Both slots are seeded with 77 so any write by a rejected call is visible at the end.
    tessel2_vector vectors[2] = {77, 77};
    struct Case {
        const char* name;
        tessel2_status status;
    };
    // Every call runs while the array is built, all sharing the same slots, before any status is
    // checked.
    const Case cases[] = {
        {"zero connection", readDiscrete(0, single, 1, "B1", k0800, vectors)},
        {"no tag array", readDiscrete(connection, nullptr, 1, "B1", k0800, vectors)},
        {"no tags", readDiscrete(connection, single, 0, "B1", k0800, vectors)},
        {"no batch", readDiscrete(connection, single, 1, nullptr, k0800, vectors)},
        {"negative time", readDiscrete(connection, single, 1, "B1", -1, vectors)},
        {"no slots", readDiscrete(connection, single, 1, "B1", k0800, nullptr)},
        {"zero tag", readDiscrete(connection, withZero, 2, "B1", k0800, vectors)},
        {"stale connection", readDiscrete(connection ^ 0x01000000u, single, 1, "B1", k0800, vectors)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, TESSEL2_INVALID_ARGUMENT) << c.name;
    }
    // None of the eight rejected calls wrote to either slot.
    EXPECT_THAT(vectors, ElementsAre(77u, 77u));
    // An empty trace shows that no statement reached the server in any case.
    EXPECT_EQ(BrowseSite::TakeTrace(), "");
}

}  // namespace
