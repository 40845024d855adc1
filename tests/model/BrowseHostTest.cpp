// The connection and browse exports as a host uses them, against emulator
// databases, with the statements checked in the emulator's trace.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "HostTest.h"

namespace {

using namespace tessel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fixture for the exported browse functions. Tree reads a connection's nodes and tags through the
// same calls a host makes, and ExpectTree compares them against an expected list. OpenConfigured
// opens a connection by configuration name, and data_ supplies the folder the configurations are
// written into.
class Browse : public HostTest {
protected:
    // Empties the shared trace file before every test, so each trace assertion sees only the
    // statements its own test caused and not those left by earlier tests.
    void SetUp() override { BrowseSite::TakeTrace(); }

    // "node: tag, tag" for every node of an open connection.
    std::vector<std::string> Tree(tessel2_connection connection)
    {
        std::vector<std::string> tree;
        uint32_t nodes = 0;
        // Failures are reported with EXPECT so the walk goes on; if getNumNodes fails, nodes stays
        // 0 and the tree comes back empty.
        EXPECT_EQ(getNumNodes(connection, &nodes), TESSEL2_OK);
        for (uint32_t n = 0; n < nodes; ++n) {
            tessel2_node node = 0;
            EXPECT_EQ(getNode(connection, n, &node), TESSEL2_OK);
            std::string line = Text(nodeGetName, node) + ":";
            uint32_t tags = 0;
            EXPECT_EQ(nodeGetNumTags(node, &tags), TESSEL2_OK);
            for (uint32_t t = 0; t < tags; ++t) {
                tessel2_tag tag = 0;
                EXPECT_EQ(nodeGetTag(node, t, &tag), TESSEL2_OK);
                // One space separates the colon from the first tag, and a comma and space come
                // before each later tag. A node with no tags leaves its line ending at the colon,
                // as in Imports:\Kovane\B:.
                line += (t == 0 ? " " : ", ") + Text(tagGetName, tag);
            }
            tree.push_back(line);
        }
        return tree;
    }

    // The tree with each node's tags in name order: the continuous groups
    // come in the order of a DISTINCT query, which only the emulator keeps
    // stable; a real server answers in its own order.
    static std::vector<std::string> TagsSorted(std::vector<std::string> tree)
    {
        for (std::string& line : tree) {
            // Splits at the last colon, because node names such as Imports:\Kovane\B hold colons
            // themselves.
            const std::size_t colon = line.rfind(':');
            std::vector<std::string> tags;
            // Tags start two characters past the colon, after ": ", and a line ending at its colon
            // yields none. For "A: b, c" the colon is at 1. at=3 finds ", " at 4 and gives "b".
            // at=6 finds nothing, so end is the size 7 and gives "c". at=9 then passes the size
            // and ends the loop.
            for (std::size_t at = colon + 2; colon + 1 < line.size() && at <= line.size();) {
                const std::size_t end = std::min(line.find(", ", at), line.size());
                tags.push_back(line.substr(at, end - at));
                at = end + 2;
            }
            std::sort(tags.begin(), tags.end());
            // Rebuilds the line with the same separators Tree uses, so sorted actual and sorted
            // expected lines compare equal when only the tag order differs.
            std::string sorted = line.substr(0, colon + 1);
            for (std::size_t t = 0; t < tags.size(); ++t) {
                sorted += (t == 0 ? " " : ", ") + tags[t];
            }
            line = sorted;
        }
        return tree;
    }

    // Compares trees exactly on the emulator, group order aside on a server.
    void ExpectTree(tessel2_connection connection, const std::vector<std::string>& expected)
    {
        // Only the tags inside each line are sorted; the order of the nodes is still compared
        // exactly on a server.
        if (emulator_test::EmulatorSite::Get().OnPostgres()) {
            EXPECT_EQ(TagsSorted(Tree(connection)), TagsSorted(expected));
        } else {
            EXPECT_EQ(Tree(connection), expected);
        }
    }

    // Opens a connection whose configuration the test wrote; the test closes it.
    tessel2_connection OpenConfigured(const std::string& name)
    {
        // The handle starts at 0. If open fails and leaves it untouched, as the argument tests
        // expect of open, the caller gets 0 along with the failed expectation.
        tessel2_connection connection = 0;
        EXPECT_EQ(open(name.c_str(), &connection), TESSEL2_OK);
        return connection;
    }
};

// Hidden is not valid and Private is not shared, so the manifest query drops both. The row with an
// empty path gives no node either, which leaves the first path twice plus A. That first path has
// no parameters and therefore no tags.
TEST_F(Browse, TheManifestGivesTheNodesInItsOrder)
{
    BrowseSite::Execute("Manifest", R"(
        DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES;
        INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES
            ('Imports:\Kovane\B', 1, 1), ('', 1, 1), ('Hidden', 0, 1), ('Private', 1, 0), ('A', 1, 1),
            ('Imports:\Kovane\B', 1, 1);
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
            ('A', 'Temp', 'double', 'C', 'G1'), ('A', 'Phase', 'string', 'C', 'G1'), ('A', 'pH', 'double', 'C', 'G2'),
            ('A', 'Operator', 'string', 'D', NULL), ('A', 'Dose', 'double', 'R', NULL);)");
    // The configuration is named Line4 but points at the Manifest data source, so its log is
    // looked up under Line4.
    WriteConfiguration(data_.Folder(), "Line4", "Manifest");
    const tessel2_connection connection = OpenConfigured("Line4");
    // Continuous groups in the order of the distinct query, then discrete,
    // then replicate tags; a path listed twice gives two nodes.
    ExpectTree(connection, {"Imports:\\Kovane\\B:", "A: Temp, Phase, pH, Operator, Dose", "Imports:\\Kovane\\B:"});
    EXPECT_EQ(close(connection), TESSEL2_OK);

    // Three lines come from the manifest, one per node including the duplicate, so the empty path
    // leaves no such line.
    const std::vector<std::string> log = LogMessages(ConnectionLog("Line4"));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& m) { return m.find("from AG Manifest.") != std::string::npos; }),
              3);
    EXPECT_THAT(log, ::testing::Contains("Connection::Adding AG Path A from AG Manifest."));
    // The trace starts with the manifest query, then the first path's catalogue queries: the
    // distinct group query for continuous tags, then one each for discrete and replicate tags. No
    // per-group statement sits between them because that path has no groups. The doubled
    // backslashes in the C++ literal are single ones in the SQL.
    EXPECT_THAT(BrowseSite::TakeTrace(),
                HasSubstr("SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;\n"
                          "SELECT DISTINCT OFFSET_GROUP from AG_PARAMETER_PROPERTIES WHERE "
                          "AG_PATH='Imports:\\Kovane\\B' AND PARAMETER_TYPE='C';\n"
                          "SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE "
                          "AG_PATH='Imports:\\Kovane\\B' AND PARAMETER_TYPE='D';\n"
                          "SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE "
                          "AG_PATH='Imports:\\Kovane\\B' AND PARAMETER_TYPE='R';\n"));
}

// agpaths in the configuration take the place of the manifest. Nodes follow the configured order,
// P2 before P1, with tags from the Plant dataset, and the trace shows the manifest table is never
// queried.
TEST_F(Browse, ConfiguredPathsReplaceTheManifest)
{
    WriteConfiguration(data_.Folder(), "Configured", "Plant",
                       "    <agpaths>\n"
                       "        <agpath Name=\"P2\" StartTimeField=\"Start\" StopTimeField=\"Stop\" />\n"
                       "        <agpath Name=\"P1\" StartTimeField=\"Start\" StopTimeField=\"Stop\" />\n"
                       "    </agpaths>\n");
    const tessel2_connection connection = OpenConfigured("Configured");
    ExpectTree(connection, {"P2: Lot", "P1: T1, T2, S1, T3, Parameter Set Date, Batch End, Operator, Titer, Seed, "
                                       "T2_End Timestamp, S1_End Timestamp, R1, R2"});
    EXPECT_EQ(close(connection), TESSEL2_OK);
    EXPECT_THAT(BrowseSite::TakeTrace(), ::testing::Not(HasSubstr("AG_MANIFEST")));
    EXPECT_THAT(LogMessages(ConnectionLog("Configured")),
                ::testing::IsSupersetOf({"Connection::Adding manually configured AG Path P2.",
                                         "Connection::Adding manually configured AG Path P1."}));
}

// count starts at 7, so the check proves getNumNodes writes 0 rather than leaving the value alone;
// index 0 is then out of range and refused.
TEST_F(Browse, AnEmptyManifestGivesNoNodes)
{
    BrowseSite::Execute("Empty", "DELETE FROM AG_MANIFEST;");
    WriteConfiguration(data_.Folder(), "Empty", "Empty");
    const tessel2_connection connection = OpenConfigured("Empty");
    uint32_t count = 7;
    EXPECT_EQ(getNumNodes(connection, &count), TESSEL2_OK);
    EXPECT_EQ(count, 0u);
    tessel2_node node = 0;
    EXPECT_EQ(getNode(connection, 0, &node), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(close(connection), TESSEL2_OK);
    EXPECT_THAT(LogMessages(ConnectionLog("Empty")), ::testing::Contains("Connection::Connection: No paths found."));
}

// Blank's Lost sits in a group with an empty name and is not listed, while Kept in G1 is. Paths
// without continuous parameters still list discrete tags before replicate ones. Tree is compared
// directly because no node lists tags from more than one group, so group order cannot change a
// line.
TEST_F(Browse, PathsWithoutContinuousParametersAndEmptyGroupNames)
{
    BrowseSite::Execute("Manifest", R"(
        DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES;
        INSERT INTO AG_MANIFEST (AG_PATH) VALUES ('OnlyDiscrete'), ('Blank'), ('OnlyReplicate');
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
            ('OnlyDiscrete', 'Lot', 'string', 'D', NULL), ('OnlyDiscrete', 'Dose', 'double', 'R', NULL),
            ('Blank', 'Lost', 'double', 'C', ''), ('Blank', 'Kept', 'double', 'C', 'G1'),
            ('OnlyReplicate', 'Rep', 'double', 'R', NULL);)");
    WriteConfiguration(data_.Folder(), "Groups", "Manifest");
    const tessel2_connection connection = OpenConfigured("Groups");
    EXPECT_THAT(Tree(connection), ElementsAre("OnlyDiscrete: Lot, Dose", "Blank: Kept", "OnlyReplicate: Rep"));

    // Index 0 is the first tag of whichever type has one.
    std::vector<std::string> first;
    // children starts at 5 to show nodeGetNumNodes writes 0. Asking for child 0 is then out of
    // range, and child must still read 0 afterwards.
    for (uint32_t n = 0; n < 3; ++n) {
        tessel2_node node = 0;
        ASSERT_EQ(getNode(connection, n, &node), TESSEL2_OK);
        tessel2_tag tag = 0;
        ASSERT_EQ(nodeGetTag(node, 0, &tag), TESSEL2_OK);
        tessel2_string name = 0;
        ASSERT_EQ(tagGetName(tag, &name), TESSEL2_OK);
        first.push_back(TakeString(name));
        uint32_t children = 5;
        EXPECT_EQ(nodeGetNumNodes(node, &children), TESSEL2_OK);
        EXPECT_EQ(children, 0u);
        tessel2_node child = 0;
        EXPECT_EQ(nodeGetNode(node, 0, &child), TESSEL2_INVALID_ARGUMENT);
        EXPECT_EQ(child, 0u);
    }
    EXPECT_THAT(first, ElementsAre("Lot", "Kept", "Rep"));
    EXPECT_EQ(close(connection), TESSEL2_OK);
    const std::vector<std::string> log = LogMessages(ConnectionLog("Groups"));
    // Only OnlyDiscrete and OnlyReplicate lack continuous parameters, so the message appears
    // twice; Blank has groups and adds none.
    EXPECT_EQ(std::count(log.begin(), log.end(), "AGTypeContinuous::AGTypeContinuous: No offset groups found!"), 2);
}

// The path and the group name each hold a single quote, written doubled in the SQL literals. The
// trace must show them doubled again in the per-group statement the code builds.
TEST_F(Browse, AnAgPathHoldingAQuoteIsQuotedInEveryStatement)
{
    BrowseSite::Execute("Quote", R"(
        DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES;
        INSERT INTO AG_MANIFEST (AG_PATH) VALUES ('Unit''s Line');
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
            ('Unit''s Line', 'Temp', 'double', 'C', 'O''Group'), ('Unit''s Line', 'Lot', 'string', 'D', NULL);)");
    WriteConfiguration(data_.Folder(), "Quote", "Quote");
    const tessel2_connection connection = OpenConfigured("Quote");
    EXPECT_THAT(Tree(connection), ElementsAre("Unit's Line: Temp, Lot"));
    EXPECT_EQ(close(connection), TESSEL2_OK);
    EXPECT_THAT(BrowseSite::TakeTrace(),
                HasSubstr("SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE AG_PATH='Unit''s Line' AND "
                          "PARAMETER_TYPE='C' AND OFFSET_GROUP='O''Group';\n"));
}

// The Plant configuration's first node is P1. A node, a tag and a name string are taken before the
// connection closes.
TEST_F(Browse, HandlesOfAClosedConnectionAreRefused)
{
    WriteConfiguration(data_.Folder(), "Closed", "Plant");
    const tessel2_connection connection = OpenConfigured("Closed");
    tessel2_node node = 0;
    ASSERT_EQ(getNode(connection, 0, &node), TESSEL2_OK);
    tessel2_tag tag = 0;
    ASSERT_EQ(nodeGetTag(node, 0, &tag), TESSEL2_OK);
    tessel2_string name = 0;
    ASSERT_EQ(nodeGetName(node, &name), TESSEL2_OK);
    EXPECT_EQ(close(connection), TESSEL2_OK);

    // Strings handed out before stay valid; the tree's handles do not.
    EXPECT_EQ(TakeString(name), "P1");
    uint32_t count = 0;
    tessel2_string text = 0;
    // After close, the connection, node and tag handles are all refused. A second close of the
    // same handle is refused, while closing handle 0 returns TESSEL2_OK.
    EXPECT_EQ(getNumNodes(connection, &count), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(nodeGetNumTags(node, &count), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(nodeGetName(node, &text), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tagGetName(tag, &text), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(close(connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(close(0), TESSEL2_OK);
    // Handles of one kind are not taken for another.
    const tessel2_connection second = OpenConfigured("Closed");
    tessel2_node secondNode = 0;
    ASSERT_EQ(getNode(second, 0, &secondNode), TESSEL2_OK);
    // A live node handle passed where a connection is expected is refused, and so is a live
    // connection handle passed where a node is expected.
    EXPECT_EQ(getNumNodes(secondNode, &count), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(nodeGetNumTags(second, &count), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(close(second), TESSEL2_OK);
}

TEST_F(Browse, TreeHandlesKeptAcrossManyReconnectsStayRefused)
{
    WriteConfiguration(data_.Folder(), "Again", "Plant");
    const tessel2_connection first = OpenConfigured("Again");
    std::vector<tessel2_node> nodes;
    std::vector<tessel2_tag> tags;
    uint32_t nodeCount = 0;
    ASSERT_EQ(getNumNodes(first, &nodeCount), TESSEL2_OK);
    for (uint32_t n = 0; n < nodeCount; ++n) {
        tessel2_node node = 0;
        ASSERT_EQ(getNode(first, n, &node), TESSEL2_OK);
        nodes.push_back(node);
        uint32_t tagCount = 0;
        ASSERT_EQ(nodeGetNumTags(node, &tagCount), TESSEL2_OK);
        for (uint32_t t = 0; t < tagCount; ++t) {
            tessel2_tag tag = 0;
            ASSERT_EQ(nodeGetTag(node, t, &tag), TESSEL2_OK);
            tags.push_back(tag);
        }
    }
    // Guards that the later checks test at least one tag handle, not an empty list.
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(close(first), TESSEL2_OK);

    // Each reconnect builds the same tree again; the old handles must never
    // come to name its nodes and tags.
    tessel2_string name = 0;
    // Three hundred opens rebuild the tree again and again, so a handle value that was issued anew
    // would sooner or later be accepted. ASSERT stops at the first such round and prints its
    // number.
    for (int round = 0; round < 300; ++round) {
        const tessel2_connection again = OpenConfigured("Again");
        for (tessel2_node node : nodes) {
            ASSERT_EQ(nodeGetName(node, &name), TESSEL2_INVALID_ARGUMENT) << "round " << round;
        }
        for (tessel2_tag tag : tags) {
            ASSERT_EQ(tagGetName(tag, &name), TESSEL2_INVALID_ARGUMENT) << "round " << round;
        }
        ASSERT_EQ(close(again), TESSEL2_OK);
    }
}

TEST_F(Browse, ArgumentsAreCheckedBeforeAnythingIsBuilt)
{
    // connection starts at 99, so the final check shows that no refused open wrote to it.
    tessel2_connection connection = 99;
    EXPECT_EQ(open(nullptr, &connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(open("Line4", nullptr), TESSEL2_INVALID_ARGUMENT);
    // A name that would lead the files out of the data folder.
    EXPECT_EQ(open("../escape", &connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(open("a\\b", &connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(open("tab\there", &connection), TESSEL2_INVALID_ARGUMENT);
    // Names that are no portable file names, or too long for the system's
    // path limits once they are part of the configuration file's name.
    const std::vector<std::string> refused = {"a:b",    "CON", "lpt1.log", "Line4.",
                                              "Line4 ", "a|b", std::string(300, 'n')};
    // The list holds a colon, the device names CON and lpt1 (even with an extension), a trailing
    // dot, a trailing space, a pipe and a 300-character name.
    for (const std::string& name : refused) {
        EXPECT_EQ(open(name.c_str(), &connection), TESSEL2_INVALID_ARGUMENT) << name;
    }
    EXPECT_EQ(connection, 99u);
    // No refused open may create anything on disk; the check looks for a Kovane folder under the
    // data root.
    EXPECT_FALSE(std::filesystem::exists(data_.Root() / "Kovane"));
}

// NoSuchSource is not registered with the emulator, so the open returns TESSEL2_FAILED and leaves
// connection at 99.
TEST_F(Browse, AnUnreachableDataSourceFailsTheOpen)
{
    WriteConfiguration(data_.Folder(), "Nowhere", "NoSuchSource");
    tessel2_connection connection = 99;
    EXPECT_EQ(open("Nowhere", &connection), TESSEL2_FAILED);
    EXPECT_EQ(connection, 99u);
    const std::vector<std::string> log = LogMessages(ConnectionLog("Nowhere"));
    // The connection log's last line carries the exception text with the connection string, while
    // the default log gets exactly one generic line.
    ASSERT_FALSE(log.empty());
    EXPECT_THAT(log.back(), ::testing::StartsWith("Connection::Connection: Exception caught: OpenDBConnection: Unable "
                                                  "to open database connection with connection string: "
                                                  "DSN=NoSuchSource;: "));
    EXPECT_THAT(LogMessages(data_.DefaultLog()),
                ElementsAre("tessel2_connectionOpen: Operation failed with unknown error."));
}

TEST_F(Browse, ADatabaseErrorDuringDiscoveryFailsTheOpen)
{
    // Needs the emulator's fault table, so it runs only there.
    EMULATOR_ONLY_TEST("fault switches");
    struct Case {
        const char* match;              // the statement that fails
        const char* connectionLogLine;  // how its line begins; nullptr: it leaves no line
    };
    // A failed manifest query leaves no Exception caught line in the connection log. The
    // continuous group query fails inside AGTypeContinuous and the replicate query inside
    // OffsetGroup, each wrapped by Connection. The doubled quotes in the third match become single
    // ones once spliced into the SQL literal, so it matches PARAMETER_TYPE='R'.
    const Case cases[] = {
        {"AG_MANIFEST", nullptr},
        {"SELECT DISTINCT OFFSET_GROUP",
         "Connection::Connection: Exception caught: AGTypeContinuous::AGTypeContinuous: Exception caught: "},
        {"PARAMETER_TYPE=''R''", "Connection::Connection: Exception caught: OffsetGroup::OffsetGroup: Exception "
                                 "caught: "},
    };
    BrowseSite::Execute("Faults", R"(
        DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES;
        INSERT INTO AG_MANIFEST (AG_PATH) VALUES ('P');
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
            ('P', 'Temp', 'double', 'C', 'G1'), ('P', 'Rep', 'double', 'R', NULL);)");
    WriteConfiguration(data_.Folder(), "Faults", "Faults");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.match);
        // The connection log is emptied before each case, so only this open's lines are searched.
        WriteFile(ConnectionLog("Faults"), "");
        // Each case adds one fault row whose MATCH text picks which statement fails with the
        // injected message.
        BrowseSite::Execute("Faults", std::string("INSERT INTO EMULATOR_FAULTS (KIND, SQLSTATE, MESSAGE, MATCH) "
                                                  "VALUES ('fail_statement', 'HY000', 'injected failure', '") +
                                          c.match + "');");
        tessel2_connection connection = 99;
        EXPECT_EQ(open("Faults", &connection), TESSEL2_FAILED);
        EXPECT_EQ(connection, 99u);
        const std::vector<std::string> log = LogMessages(ConnectionLog("Faults"));
        std::vector<std::string> errors;
        for (const std::string& line : log) {
            if (line.find("Exception caught") != std::string::npos) {
                errors.push_back(line);
            }
        }
        if (c.connectionLogLine != nullptr) {
            // Exactly one caught-exception line is expected. It starts with the case's prefix and
            // ends with the injected message plus the note that the connection was closed.
            EXPECT_THAT(errors, ElementsAre(::testing::AllOf(
                                    ::testing::StartsWith(c.connectionLogLine),
                                    ::testing::EndsWith("injected failure. The connection was closed."))));
        } else {
            EXPECT_THAT(errors, ::testing::IsEmpty());
        }
    }
    // The default log is not emptied between cases, so it holds one generic line per failed open,
    // three in all.
    EXPECT_THAT(LogMessages(data_.DefaultLog()),
                ElementsAre("tessel2_connectionOpen: Operation failed with unknown error.",
                            "tessel2_connectionOpen: Operation failed with unknown error.",
                            "tessel2_connectionOpen: Operation failed with unknown error."));
    // With the faults spent, the same configuration opens.
    tessel2_connection connection = 0;
    EXPECT_EQ(open("Faults", &connection), TESSEL2_OK);
    // The reopened tree lists P with its continuous tag Temp and its replicate tag Rep.
    EXPECT_THAT(Tree(connection), ElementsAre("P: Temp, Rep"));
    EXPECT_EQ(close(connection), TESSEL2_OK);
}

}  // namespace
