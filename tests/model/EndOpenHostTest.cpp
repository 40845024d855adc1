// Hosts that end, or unload the adapter, while connections, strings and
// vectors are still open: the process must end cleanly with its own status,
// touching no freed memory on the way. Each case runs in a child process (a
// death test in the style that starts the test program anew, so the child
// has a site of its own); the sanitizer build and the memcheck run of this
// suite report any invalid access as a failed exit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HostTest.h"

namespace {

using namespace tessel::testing;

// A site of 40 paths, each with 24 continuous double tags in two offset
// groups, 6 discrete and 3 replicate tags: 1,320 tag handles, and current
// values for the first group.
constexpr char kSiteSql[] = R"(
    DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; DELETE FROM AG_C_DATA;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39)
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) SELECT 'Unit ' || i, 1, 1 FROM n;
    WITH RECURSIVE t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < 32)
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP)
        SELECT m.AG_PATH, 'Tag ' || t.j, 'double',
               CASE WHEN t.j < 24 THEN 'C' WHEN t.j < 30 THEN 'D' ELSE 'R' END,
               CASE WHEN t.j < 12 THEN 'G1' WHEN t.j < 24 THEN 'G2' END
        FROM AG_MANIFEST m, t;
    INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE)
        SELECT AG_PATH, PARAMETER, '2024-03-01 08:00:00', 1.5 FROM AG_PARAMETER_PROPERTIES WHERE OFFSET_GROUP = 'G1';
    INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE)
        SELECT AG_PATH, 'Tag 11_End Timestamp', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:00:00' FROM AG_MANIFEST;
)";

class EndOpen : public HostTest {
protected:
    static void SetUpTestSuite()
    {
        HostTest::SetUpTestSuite();
        // A forked child would share, and at its exit remove, the parent's
        // emulator site; a child started anew makes its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // Opens a connection on the site and leaves behind, unfreed, what a
    // busy host holds: tag names, a current read's vector and a vector of
    // its own making. Returns the tag handles it browsed.
    std::size_t OpenAndLeaveBehind(const std::string& name)
    {
        WriteConfiguration(data_.Folder(), name, "Scratch");
        tessel2_connection connection = 0;
        if (open(name.c_str(), &connection) != TESSEL2_OK) {
            return 0;
        }
        uint32_t nodes = 0;
        getNumNodes(connection, &nodes);
        std::size_t tags = 0;
        for (uint32_t n = 0; n < nodes; ++n) {
            tessel2_node node = 0;
            uint32_t count = 0;
            getNode(connection, n, &node);
            nodeGetNumTags(node, &count);
            std::vector<tessel2_tag> handles(count);
            for (uint32_t t = 0; t < count; ++t) {
                nodeGetTag(node, t, &handles[t]);
                tessel2_string tagName = 0;
                tagGetName(handles[t], &tagName);
            }
            tessel2_vector values = 0;
            if (readCurrent(connection, handles.data(), 12, &values) != TESSEL2_OK) {
                return 0;
            }
            tags += count;
        }
        NewVector(1000);
        return tags;
    }

    // The child's data folder: the child ends without its destructors.
    void RemoveDataFolder()
    {
#ifndef _WIN32
        std::error_code ignored;
        std::filesystem::remove_all(data_.Root(), ignored);
#endif
    }
};

TEST_F(EndOpen, AHostThatExitsWithObjectsOpenEndsWithItsOwnStatus)
{
    BrowseSite::Execute("Scratch", kSiteSql);
    EXPECT_EXIT(
        {
            const bool opened = OpenAndLeaveBehind("Exiting") == 1320 && OpenAndLeaveBehind("Exiting2") == 1320;
            RemoveDataFolder();
            std::exit(opened ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EndOpen, AHostThatUnloadsTheAdapterWithObjectsOpenGoesOn)
{
    BrowseSite::Execute("Scratch", kSiteSql);
    EXPECT_EXIT(
        {
            const bool opened = OpenAndLeaveBehind("Unloading") == 1320;
            library_.reset();
            // The host goes on after the unload, and loads the adapter again.
            library_ = std::make_unique<HostLibrary>();
            tessel2_connection again = 0;
            const bool reopened =
                TESSEL2_EXPORT(*library_, tessel2_connectionOpen)("Unloading", &again) == TESSEL2_OK &&
                TESSEL2_EXPORT(*library_, tessel2_connectionClose)(again) == TESSEL2_OK;
            library_.reset();
            RemoveDataFolder();
            std::exit(opened && reopened ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
