// What the exports promise when the process runs short: a full handle table,
// an allocation that fails while a call resolves its arguments, and a clock
// past 2038. In process, with the exports linked in, against the emulator's
// small plant dataset.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BrowseSite.h"
#include "FailingAllocations.h"
#include "interface/HandleTable.h"
#include "interface/HostTime.h"
#include "support/TestFolder.h"
#include "tessel2.h"

namespace {

using namespace tessel::testing;
using tessel::HandleTable;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lowers the table's capacity so that exactly `room` more handles fit, for
// the life of the object; the strings that take up the rest are freed after.
class ScopedRoom {
public:
    // Capacity becomes count plus room: with 10 in use and room 3, it is 13.
    explicit ScopedRoom(std::size_t room)
    {
        HandleTable& table = HandleTable::Instance();
        table.SetCapacity(static_cast<std::uint32_t>(table.Count() + room));
        // Slots already made (freed ones waiting for reuse) may leave more
        // room than asked for: fill it.
        while (table.Capacity() - table.Count() > room) {
            tessel2_string filler = 0;
            EXPECT_EQ(tessel2_stringCreate("filler", &filler), TESSEL2_OK);
            fillers_.push_back(filler);
        }
    }
    ~ScopedRoom()
    {
        // Fillers are freed before the capacity goes back to kMaxHandles.
        for (tessel2_string filler : fillers_) {
            tessel2_stringFree(filler);
        }
        HandleTable::Instance().SetCapacity(HandleTable::kMaxHandles);
    }

private:
    std::vector<tessel2_string> fillers_;
};

class ExportFailures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test also gets a fresh temporary data folder through data_, so its default log
        // holds only this test's lines.
        UseUtcTimeZone();
        WriteConfiguration(data_.Folder(), "Plant", "Plant");
    }

    tessel2_connection Open()
    {
        tessel2_connection connection = 0;
        // EXPECT rather than ASSERT, so a failed open returns 0 and the test goes on.
        EXPECT_EQ(tessel2_connectionOpen("Plant", &connection), TESSEL2_OK);
        return connection;
    }

    // Looks only at the connection's top-level nodes and returns the first tag with a matching
    // name; when there is no match, it records a failure and returns 0.
    static tessel2_tag TagOf(tessel2_connection connection, const std::string& path, const std::string& name)
    {
        uint32_t nodes = 0;
        tessel2_connectionGetNumNodes(connection, &nodes);
        for (uint32_t n = 0; n < nodes; ++n) {
            tessel2_node node = 0;
            tessel2_connectionGetNode(connection, n, &node);
            if (NameOf(node, tessel2_nodeGetName) != path) {
                continue;
            }
            uint32_t tags = 0;
            tessel2_nodeGetNumTags(node, &tags);
            for (uint32_t t = 0; t < tags; ++t) {
                tessel2_tag tag = 0;
                tessel2_nodeGetTag(node, t, &tag);
                if (NameOf(tag, tessel2_tagGetName) == name) {
                    return tag;
                }
            }
        }
        ADD_FAILURE() << "no tag " << path << "/" << name;
        return 0;
    }

    template <class Get>
    static std::string NameOf(std::uint32_t handle, Get get)
    {
        tessel2_string name = 0;
        if (get(handle, &name) != TESSEL2_OK) {
            return {};
        }
        uint32_t size = 0;
        tessel2_stringCopy(name, nullptr, &size);
        std::string text(size, '\0');
        tessel2_stringCopy(name, text.data(), &size);
        // Freed at once, so a lookup leaves the handle count where it was; the counting tests
        // depend on that.
        tessel2_stringFree(name);
        return text;
    }

    std::string DefaultLog() const { return ReadText(data_.DefaultLog()); }

    TemporaryDataFolder data_;
};

TEST_F(ExportFailures, AFullTableGivesOneFromEveryExportThatNeedsAHandleAndStoresNothing)
{
    // Everything the test needs is made before room is limited, so none of it counts against the
    // three slots.
    const tessel2_connection connection = Open();
    const tessel2_tag tag = TagOf(connection, "P1", "T1");
    tessel2_node node = 0;
    ASSERT_EQ(tessel2_connectionGetNode(connection, 0, &node), TESSEL2_OK);
    tessel2_vector own = 0;
    ASSERT_EQ(tessel2_vectorCreate(2, &own), TESSEL2_OK);
    ASSERT_EQ(tessel2_vectorSetString(own, 0, "text"), TESSEL2_OK);
    const std::size_t before = HandleTable::Instance().Count();
    {
        ScopedRoom room(3);
        std::vector<tessel2_string> strings;
        tessel2_string string = 0;
        // The cap of 10 stops the loop if the limit does not hold.
        while (strings.size() < 10 && tessel2_stringCreate("x", &string) == TESSEL2_OK) {
            strings.push_back(string);
        }
        EXPECT_EQ(strings.size(), 3u);
        const std::size_t full = HandleTable::Instance().Count();

        // A sentinel: after a failed call, out must still hold it.
        constexpr std::uint32_t kUntouched = 0xDEADBEEF;
        std::uint32_t out = kUntouched;
        // Each of these exports needs at least one new handle, and with none left it must fail.
        EXPECT_EQ(tessel2_stringCreate("x", &out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_getIdentity(&out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_vectorCreate(4, &out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_vectorGetString(own, 0, &out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_nodeGetName(node, &out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_tagGetName(tag, &out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_connectionReadCurrentData(connection, &tag, 1, &out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_connectionReadBatchDataEx(connection, &tag, 1, "B2", 0, &out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_nodeGetActiveBatches(node, 0, 1709290000, &out), TESSEL2_FAILED);
        EXPECT_EQ(tessel2_connectionOpen("Plant", &out), TESSEL2_FAILED);
        EXPECT_EQ(out, kUntouched);
        // A read of several rows hands out all of them or none.
        tessel2_vector rows[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
        // One slot is free again, but a read of 5 rows needs 5, so the read must still fail.
        EXPECT_EQ(tessel2_stringFree(strings.back()), TESSEL2_OK);
        strings.pop_back();
        EXPECT_EQ(tessel2_connectionReadHistoricalDataEx(connection, &tag, 1, 1709280000, 60, 5, rows),
                  TESSEL2_FAILED);
        EXPECT_THAT(rows, ::testing::Each(kUntouched));
        // full - 1 shows that the read kept none of its rows and that the freed slot is still
        // free.
        EXPECT_EQ(HandleTable::Instance().Count(), full - 1);

        // A freed handle makes room again.
        EXPECT_EQ(tessel2_stringCreate("x", &string), TESSEL2_OK);
        strings.push_back(string);
        for (tessel2_string made : strings) {
            EXPECT_EQ(tessel2_stringFree(made), TESSEL2_OK);
        }
    }
    // Back to the count before the room was limited: fillers, strings and the failed calls leave
    // nothing behind.
    EXPECT_EQ(HandleTable::Instance().Count(), before);
    EXPECT_THAT(DefaultLog(), ::testing::HasSubstr("tessel2_stringCreate: Operation failed.\n"));
    EXPECT_THAT(DefaultLog(), ::testing::HasSubstr("tessel2_connectionReadHistoricalDataEx: Operation failed.\n"));
    EXPECT_EQ(tessel2_vectorFree(own), TESSEL2_OK);
    EXPECT_EQ(tessel2_connectionClose(connection), TESSEL2_OK);
}

TEST_F(ExportFailures, AnOpenThatNeedsTheLastHandlesFailsWithoutBlockingAndLeavesNothing)
{
    // How many handles one connection of the plant takes: its own, and one
    // per node and tag.
    const std::size_t idle = HandleTable::Instance().Count();
    // For example, 5 handles in use before the open and 12 after means needed is 7.
    const tessel2_connection probe = Open();
    const std::size_t needed = HandleTable::Instance().Count() - idle;
    // More than 3 keeps the three rooms below different: with needed 4 they are 3, 2 and 1.
    ASSERT_GT(needed, 3u);
    ASSERT_EQ(tessel2_connectionClose(probe), TESSEL2_OK);

    // Short by one: the tree fits, the connection's own handle does not. Short
    // by more: the tree itself does not fit.
    for (const std::size_t room : {needed - 1, needed / 2, std::size_t {1}}) {
        // Made inside the loop, so capacity is restored before the next room is tried.
        ScopedRoom limit(room);
        const std::size_t before = HandleTable::Instance().Count();
        tessel2_connection connection = 0;
        EXPECT_EQ(tessel2_connectionOpen("Plant", &connection), TESSEL2_FAILED) << room;
        EXPECT_EQ(connection, 0u);
        // An unchanged count shows that the handles already made for the partial tree were
        // released.
        EXPECT_EQ(HandleTable::Instance().Count(), before) << room;
    }
    {
        // With exactly `needed` free slots the open succeeds, which shows that the failures above
        // came from the room alone.
        ScopedRoom limit(needed);
        tessel2_connection connection = 0;
        EXPECT_EQ(tessel2_connectionOpen("Plant", &connection), TESSEL2_OK);
        EXPECT_EQ(tessel2_connectionClose(connection), TESSEL2_OK);
    }
    EXPECT_EQ(HandleTable::Instance().Count(), idle);
    // For a connection open the log line reads "with unknown error", unlike the plain "Operation
    // failed." of the other exports.
    EXPECT_THAT(DefaultLog(), ::testing::HasSubstr("tessel2_connectionOpen: Operation failed with unknown error.\n"));
}

TEST_F(ExportFailures, AnAllocationThatFailsWhileArgumentsAreResolvedIsAFailureNotAnException)
{
    const tessel2_connection connection = Open();
    // Many entries of one tag: the request's entry list alone takes more
    // than the bytes allowed below.
    const std::vector<tessel2_tag> tags(200000, TagOf(connection, "P1", "T1"));
    // All 200000 entries name the same tag.
    const auto count = static_cast<uint32_t>(tags.size());
    tessel2_vector vector = 0;
    ASSERT_EQ(tessel2_vectorCreate(count, &vector), TESSEL2_OK);
    tessel2_vector rows[2] = {};

    // Each export that takes a tag array, called through a lambda so the loop below can run each
    // one inside the same failing scope.
    const std::vector<std::pair<const char*, std::function<tessel2_status()>>> calls = {
        {"tessel2_connectionReadCurrentData",
         [&] { return tessel2_connectionReadCurrentData(connection, tags.data(), count, rows); }},
        {"tessel2_connectionReadHistoricalDataEx",
         [&] { return tessel2_connectionReadHistoricalDataEx(connection, tags.data(), count, 0, 60, 2, rows); }},
        {"tessel2_connectionReadBatchDataEx",
         [&] { return tessel2_connectionReadBatchDataEx(connection, tags.data(), count, "B2", 0, rows); }},
        {"tessel2_connectionReadDiscreteData",
         [&] { return tessel2_connectionReadDiscreteData(connection, tags.data(), count, "B2", 0, rows); }},
        {"tessel2_connectionWriteHistoricalDataEx",
         [&] { return tessel2_connectionWriteHistoricalDataEx(connection, tags.data(), count, 0, 0, 1, &vector); }},
        {"tessel2_connectionWriteBatchDataEx",
         [&] { return tessel2_connectionWriteBatchDataEx(connection, tags.data(), count, "B2", 0, vector); }},
    };
    for (const auto& [name, call] : calls) {
        tessel2_status status = TESSEL2_OK;
        std::size_t refused = 0;
        {
            // Refused() is read inside the scope, while the object that refuses allocations is
            // still alive; 1 << 20 is 1048576.
            FailingAllocations failing(1 << 20);
            // Any exception that escapes a C export counts as a failure here.
            EXPECT_NO_THROW(status = call()) << name;
            refused = failing.Refused();
        }
        EXPECT_EQ(status, TESSEL2_FAILED) << name;
        EXPECT_GT(refused, 0u) << name;
        EXPECT_THAT(DefaultLog(), ::testing::HasSubstr(std::string(name) + ": Operation failed.\n"));
    }
    // No failed read wrote a handle into its output.
    EXPECT_EQ(rows[0], 0u);
    EXPECT_EQ(tessel2_vectorFree(vector), TESSEL2_OK);
    EXPECT_EQ(tessel2_connectionClose(connection), TESSEL2_OK);
}

TEST_F(ExportFailures, ThePlainBatchFormsWorkPast2038)
{
    const tessel2_connection connection = Open();
    const tessel2_tag tag = TagOf(connection, "P1", "T1");
    tessel2_vector values = 0;
    ASSERT_EQ(tessel2_vectorCreate(1, &values), TESSEL2_OK);
    // 2040-01-01: the clock's low 32 bits are negative.
    tessel::SetCurrentTimeForTests(2208988800);
    tessel2_vector read = 0;
    // These forms take no time argument, so the time they use comes from the clock set above.
    EXPECT_EQ(tessel2_connectionReadBatchData(connection, &tag, 1, "B2", &read), TESSEL2_OK);
    EXPECT_EQ(tessel2_connectionWriteBatchData(connection, &tag, 1, "B2", values), TESSEL2_OK);
    // Cleared before the remaining calls, so they run on the real clock.
    tessel::SetCurrentTimeForTests(std::nullopt);
    float value = 0;
    EXPECT_EQ(tessel2_vectorGetFloat(read, 0, &value), TESSEL2_OK);
    // 6.5 is the value the test expects the small dataset to hold for P1/T1 in batch B2.
    EXPECT_EQ(value, 6.5f);
    EXPECT_EQ(tessel2_vectorFree(read), TESSEL2_OK);
    EXPECT_EQ(tessel2_vectorFree(values), TESSEL2_OK);
    EXPECT_EQ(tessel2_connectionClose(connection), TESSEL2_OK);
}

}  // namespace
