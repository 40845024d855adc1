// The connection and browse exports as a host uses them, against emulator
// databases, with the statements checked in the emulator's trace.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "BrowseSite.h"
#include "support/HostLibrary.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The log entries' messages of a log file, in order.
std::vector<std::string> LogMessages(const std::filesystem::path& path)
{
    const std::string text = ReadFile(path);
    std::vector<std::string> messages;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t headerEnd = text.find("]\n", position);
        const std::size_t end = text.find("\n\n", headerEnd + 2);
        if (headerEnd == std::string::npos || end == std::string::npos) {
            break;
        }
        messages.push_back(text.substr(headerEnd + 2, end - headerEnd - 2));
        position = end + 2;
    }
    return messages;
}

class Browse : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = std::make_unique<HostLibrary>(); }
    static void TearDownTestSuite() { library_.reset(); }

    void SetUp() override { BrowseSite::TakeTrace(); }

    std::filesystem::path ConnectionLog(const std::string& name) const
    {
        return data_.Folder() / ("Verdanta_" + name + "TesselLog.log");
    }

    std::string Text(tessel2_string handle)
    {
        uint32_t size = 0;
        std::string text;
        if (stringCopy(handle, nullptr, &size) == TESSEL2_BUFFER_TOO_SMALL) {
            text.resize(size);
            EXPECT_EQ(stringCopy(handle, text.data(), &size), TESSEL2_OK);
        }
        EXPECT_EQ(stringFree(handle), TESSEL2_OK);
        return text;
    }

    // "node: tag, tag" for every node of an open connection.
    std::vector<std::string> Tree(tessel2_connection connection)
    {
        std::vector<std::string> tree;
        uint32_t nodes = 0;
        EXPECT_EQ(getNumNodes(connection, &nodes), TESSEL2_OK);
        for (uint32_t n = 0; n < nodes; ++n) {
            tessel2_node node = 0;
            EXPECT_EQ(getNode(connection, n, &node), TESSEL2_OK);
            tessel2_string name = 0;
            EXPECT_EQ(nodeGetName(node, &name), TESSEL2_OK);
            std::string line = Text(name) + ":";
            uint32_t tags = 0;
            EXPECT_EQ(nodeGetNumTags(node, &tags), TESSEL2_OK);
            for (uint32_t t = 0; t < tags; ++t) {
                tessel2_tag tag = 0;
                EXPECT_EQ(nodeGetTag(node, t, &tag), TESSEL2_OK);
                tessel2_string tagName = 0;
                EXPECT_EQ(tagGetName(tag, &tagName), TESSEL2_OK);
                line += (t == 0 ? " " : ", ") + Text(tagName);
            }
            tree.push_back(line);
        }
        return tree;
    }

    tessel2_connection Open(const std::string& name)
    {
        tessel2_connection connection = 0;
        EXPECT_EQ(open(name.c_str(), &connection), TESSEL2_OK);
        return connection;
    }

    static std::unique_ptr<HostLibrary> library_;
    TemporaryDataFolder data_;

    decltype(&tessel2_connectionOpen) open = TESSEL2_EXPORT(*library_, tessel2_connectionOpen);
    decltype(&tessel2_connectionClose) close = TESSEL2_EXPORT(*library_, tessel2_connectionClose);
    decltype(&tessel2_connectionGetNumNodes) getNumNodes = TESSEL2_EXPORT(*library_, tessel2_connectionGetNumNodes);
    decltype(&tessel2_connectionGetNode) getNode = TESSEL2_EXPORT(*library_, tessel2_connectionGetNode);
    decltype(&tessel2_nodeGetName) nodeGetName = TESSEL2_EXPORT(*library_, tessel2_nodeGetName);
    decltype(&tessel2_nodeGetNumNodes) nodeGetNumNodes = TESSEL2_EXPORT(*library_, tessel2_nodeGetNumNodes);
    decltype(&tessel2_nodeGetNode) nodeGetNode = TESSEL2_EXPORT(*library_, tessel2_nodeGetNode);
    decltype(&tessel2_nodeGetNumTags) nodeGetNumTags = TESSEL2_EXPORT(*library_, tessel2_nodeGetNumTags);
    decltype(&tessel2_nodeGetTag) nodeGetTag = TESSEL2_EXPORT(*library_, tessel2_nodeGetTag);
    decltype(&tessel2_tagGetName) tagGetName = TESSEL2_EXPORT(*library_, tessel2_tagGetName);
    decltype(&tessel2_stringCopy) stringCopy = TESSEL2_EXPORT(*library_, tessel2_stringCopy);
    decltype(&tessel2_stringFree) stringFree = TESSEL2_EXPORT(*library_, tessel2_stringFree);
};

std::unique_ptr<HostLibrary> Browse::library_;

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
    WriteConfiguration(data_.Folder(), "Line4", "Manifest");
    const tessel2_connection connection = Open("Line4");
    // Continuous groups in the order of the distinct query, then discrete,
    // then replicate tags; a path listed twice gives two nodes.
    EXPECT_THAT(Tree(connection), ElementsAre("Imports:\\Kovane\\B:", "A: Temp, Phase, pH, Operator, Dose",
                                              "Imports:\\Kovane\\B:"));
    EXPECT_EQ(close(connection), TESSEL2_OK);

    const std::vector<std::string> log = LogMessages(ConnectionLog("Line4"));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& m) { return m.find("from AG Manifest.") != std::string::npos; }),
              3);
    EXPECT_THAT(log, ::testing::Contains("Connection::Adding AG Path A from AG Manifest."));
    EXPECT_THAT(BrowseSite::TakeTrace(),
                HasSubstr("SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;\n"
                          "SELECT DISTINCT OFFSET_GROUP from AG_PARAMETER_PROPERTIES WHERE "
                          "AG_PATH='Imports:\\Kovane\\B' AND PARAMETER_TYPE='C';\n"
                          "SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE "
                          "AG_PATH='Imports:\\Kovane\\B' AND PARAMETER_TYPE='D';\n"
                          "SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE "
                          "AG_PATH='Imports:\\Kovane\\B' AND PARAMETER_TYPE='R';\n"));
}

TEST_F(Browse, ConfiguredPathsReplaceTheManifest)
{
    WriteConfiguration(data_.Folder(), "Configured", "Plant",
                       "    <agpaths>\n"
                       "        <agpath Name=\"P2\" StartTimeField=\"Start\" StopTimeField=\"Stop\" />\n"
                       "        <agpath Name=\"P1\" StartTimeField=\"Start\" StopTimeField=\"Stop\" />\n"
                       "    </agpaths>\n");
    const tessel2_connection connection = Open("Configured");
    EXPECT_THAT(Tree(connection),
                ElementsAre("P2: Lot", "P1: T1, T2, S1, T3, Parameter Set Date, Batch End, Operator, Titer, Seed, "
                                       "T2_End Timestamp, S1_End Timestamp, R1, R2"));
    EXPECT_EQ(close(connection), TESSEL2_OK);
    EXPECT_THAT(BrowseSite::TakeTrace(), ::testing::Not(HasSubstr("AG_MANIFEST")));
    EXPECT_THAT(LogMessages(ConnectionLog("Configured")),
                ::testing::IsSupersetOf({"Connection::Adding manually configured AG Path P2.",
                                         "Connection::Adding manually configured AG Path P1."}));
}

TEST_F(Browse, AnEmptyManifestGivesNoNodes)
{
    BrowseSite::Execute("Empty", "DELETE FROM AG_MANIFEST;");
    WriteConfiguration(data_.Folder(), "Empty", "Empty");
    const tessel2_connection connection = Open("Empty");
    uint32_t count = 7;
    EXPECT_EQ(getNumNodes(connection, &count), TESSEL2_OK);
    EXPECT_EQ(count, 0u);
    tessel2_node node = 0;
    EXPECT_EQ(getNode(connection, 0, &node), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(close(connection), TESSEL2_OK);
    EXPECT_THAT(LogMessages(ConnectionLog("Empty")), ::testing::Contains("Connection::Connection: No paths found."));
}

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
    const tessel2_connection connection = Open("Groups");
    EXPECT_THAT(Tree(connection), ElementsAre("OnlyDiscrete: Lot, Dose", "Blank: Kept", "OnlyReplicate: Rep"));

    // Index 0 is the first tag of whichever type has one.
    std::vector<std::string> first;
    for (uint32_t n = 0; n < 3; ++n) {
        tessel2_node node = 0;
        ASSERT_EQ(getNode(connection, n, &node), TESSEL2_OK);
        tessel2_tag tag = 0;
        ASSERT_EQ(nodeGetTag(node, 0, &tag), TESSEL2_OK);
        tessel2_string name = 0;
        ASSERT_EQ(tagGetName(tag, &name), TESSEL2_OK);
        first.push_back(Text(name));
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
    EXPECT_EQ(std::count(log.begin(), log.end(), "AGTypeContinuous::AGTypeContinuous: No offset groups found!"), 2);
}

TEST_F(Browse, AnAgPathHoldingAQuoteIsQuotedInEveryStatement)
{
    BrowseSite::Execute("Quote", R"(
        DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES;
        INSERT INTO AG_MANIFEST (AG_PATH) VALUES ('Unit''s Line');
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
            ('Unit''s Line', 'Temp', 'double', 'C', 'O''Group'), ('Unit''s Line', 'Lot', 'string', 'D', NULL);)");
    WriteConfiguration(data_.Folder(), "Quote", "Quote");
    const tessel2_connection connection = Open("Quote");
    EXPECT_THAT(Tree(connection), ElementsAre("Unit's Line: Temp, Lot"));
    EXPECT_EQ(close(connection), TESSEL2_OK);
    EXPECT_THAT(BrowseSite::TakeTrace(),
                HasSubstr("SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES WHERE AG_PATH='Unit''s Line' AND "
                          "PARAMETER_TYPE='C' AND OFFSET_GROUP='O''Group';\n"));
}

TEST_F(Browse, HandlesOfAClosedConnectionAreRefused)
{
    WriteConfiguration(data_.Folder(), "Closed", "Plant");
    const tessel2_connection connection = Open("Closed");
    tessel2_node node = 0;
    ASSERT_EQ(getNode(connection, 0, &node), TESSEL2_OK);
    tessel2_tag tag = 0;
    ASSERT_EQ(nodeGetTag(node, 0, &tag), TESSEL2_OK);
    tessel2_string name = 0;
    ASSERT_EQ(nodeGetName(node, &name), TESSEL2_OK);
    EXPECT_EQ(close(connection), TESSEL2_OK);

    // Strings handed out before stay valid; the tree's handles do not.
    EXPECT_EQ(Text(name), "P1");
    uint32_t count = 0;
    tessel2_string text = 0;
    EXPECT_EQ(getNumNodes(connection, &count), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(nodeGetNumTags(node, &count), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(nodeGetName(node, &text), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tagGetName(tag, &text), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(close(connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(close(0), TESSEL2_OK);
    // Handles of one kind are not taken for another.
    const tessel2_connection second = Open("Closed");
    tessel2_node secondNode = 0;
    ASSERT_EQ(getNode(second, 0, &secondNode), TESSEL2_OK);
    EXPECT_EQ(getNumNodes(secondNode, &count), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(nodeGetNumTags(second, &count), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(close(second), TESSEL2_OK);
}

TEST_F(Browse, ArgumentsAreCheckedBeforeAnythingIsBuilt)
{
    tessel2_connection connection = 99;
    EXPECT_EQ(open(nullptr, &connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(open("Line4", nullptr), TESSEL2_INVALID_ARGUMENT);
    // A name that would lead the files out of the data folder.
    EXPECT_EQ(open("../escape", &connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(open("a\\b", &connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(open("tab\there", &connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(connection, 99u);
    EXPECT_FALSE(std::filesystem::exists(data_.Root() / "Kovane"));
}

TEST_F(Browse, AnUnreachableDataSourceFailsTheOpen)
{
    WriteConfiguration(data_.Folder(), "Nowhere", "NoSuchSource");
    tessel2_connection connection = 99;
    EXPECT_EQ(open("Nowhere", &connection), TESSEL2_FAILED);
    EXPECT_EQ(connection, 99u);
    const std::vector<std::string> log = LogMessages(ConnectionLog("Nowhere"));
    ASSERT_FALSE(log.empty());
    EXPECT_THAT(log.back(), ::testing::StartsWith("Connection::Connection: Exception caught: OpenDBConnection: Unable "
                                                  "to open database connection with connection string: "
                                                  "DSN=NoSuchSource;: "));
    EXPECT_THAT(LogMessages(data_.DefaultLog()),
                ElementsAre("tessel2_connectionOpen: Operation failed with unknown error."));
}

TEST_F(Browse, ADatabaseErrorDuringDiscoveryFailsTheOpen)
{
    struct Case {
        const char* match;              // the statement that fails
        const char* connectionLogLine;  // how its line begins; nullptr: it leaves no line
    };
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
        WriteFile(ConnectionLog("Faults"), "");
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
            EXPECT_THAT(errors, ElementsAre(::testing::AllOf(
                                    ::testing::StartsWith(c.connectionLogLine),
                                    ::testing::EndsWith("injected failure. The connection was closed."))));
        } else {
            EXPECT_THAT(errors, ::testing::IsEmpty());
        }
    }
    EXPECT_THAT(LogMessages(data_.DefaultLog()),
                ElementsAre("tessel2_connectionOpen: Operation failed with unknown error.",
                            "tessel2_connectionOpen: Operation failed with unknown error.",
                            "tessel2_connectionOpen: Operation failed with unknown error."));
    // With the faults spent, the same configuration opens.
    tessel2_connection connection = 0;
    EXPECT_EQ(open("Faults", &connection), TESSEL2_OK);
    EXPECT_THAT(Tree(connection), ElementsAre("P: Temp, Rep"));
    EXPECT_EQ(close(connection), TESSEL2_OK);
}

}  // namespace
