// Names and values beyond ASCII through the exports: AG paths, tag names,
// batch names and text values with umlauts, a degree sign and CJK
// characters, and a data source named so. The host receives them, and the
// log holds them, as UTF-8.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "BatchHost.h"

namespace {

using namespace tessel::testing;
using ::testing::Contains;
using ::testing::ElementsAre;

// Kühlung °C, Temp °C, Phase 阶段, 培养罐 1, Bediener, Charge ä-1,
// Wachstum 生长, Jürgen 王.
const std::string kCooling = "K\xC3\xBChlung \xC2\xB0" "C";
// The literal is split after the last escape because a hex escape takes every hex digit that
// follows it, and C is one; the adjacent literals are joined at compile time, so the bytes stay as
// intended.
const std::string kTemperature = "Temp \xC2\xB0" "C";
const std::string kPhase = "Phase \xE9\x98\xB6\xE6\xAE\xB5";
const std::string kVessel = "\xE5\x9F\xB9\xE5\x85\xBB\xE7\xBD\x90 1";
const std::string kBatch = "Charge \xC3\xA4-1";
const std::string kGrowth = "Wachstum \xE7\x94\x9F\xE9\x95\xBF";
const std::string kOperator = "J\xC3\xBCrgen \xE7\x8E\x8B";

// Fills the Texts source with two AG paths, three parameters, one batch, and its current and batch
// values, all keyed by the non-ASCII constants. It then opens connection Unicode on that source,
// so each test starts from the same rows.
class UnicodeHost : public BatchHost {
protected:
    void SetUp() override
    {
        const std::string at = "'2024-03-01 08:00:00'";
        // The constants go into the SQL text as raw UTF-8 bytes, so the stored keys equal the
        // constants byte for byte. The DELETEs come first so that rows from an earlier fill are
        // not added to these.
        BrowseSite::Execute(
            "Texts",
            "DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; DELETE FROM AG_PS_PROPERTIES; "
            "DELETE FROM AG_C_DATA; DELETE FROM AG_D_DATA;"
            "INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('" + kCooling + "', 1, 1), ('" + kVessel +
                "', 1, 1);"
            "INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES "
            "('" + kCooling + "', '" + kTemperature + "', 'double', 'C', 'Gruppe \xC3\xA4'), "
            "('" + kCooling + "', '" + kPhase + "', 'string', 'C', 'Gruppe \xC3\xA4'), "
            "('" + kVessel + "', 'Bediener', 'string', 'D', NULL);"
            "INSERT INTO AG_PS_PROPERTIES (AG_PATH, PS_NAME, PS_DATE) VALUES ('" + kVessel + "', '" + kBatch + "', " +
                at + ");"
            "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE) VALUES "
            "('" + kCooling + "', '" + kTemperature + "', " + at + ", 37.5, NULL), "
            "('" + kCooling + "', '" + kPhase + "', " + at + ", NULL, '" + kGrowth + "');"
            "INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, TEXT_VALUE) VALUES "
            "('" + kCooling + "', '" + kTemperature + "_End Timestamp', '" + kBatch + "', " + at + ", " + at +
                ", NULL), "
            "('" + kCooling + "', '" + kPhase + "_End Timestamp', '" + kBatch + "', " + at + ", " + at + ", NULL), "
            "('" + kVessel + "', 'Bediener', '" + kBatch + "', " + at + ", NULL, '" + kOperator + "'), "
            "('" + kVessel + "', 'Parameter Set Date', '" + kBatch + "', " + at + ", " + at + ", NULL), "
            "('" + kVessel + "', 'Batch End', '" + kBatch + "', " + at + ", '2024-03-01 09:00:00', NULL);");
        // With StopTimeField set to Batch End, the batch's end is read from the Batch End row,
        // which is one hour after the start; getBatchTimes checks this below as k0800 + 3600.
        connection_ = Open("Unicode", "Texts", "    <setting key=\"StopTimeField\" value=\"Batch End\" />\n");
    }

    // Zero until SetUp opens the connection.
    tessel2_connection connection_ = 0;
};

TEST_F(UnicodeHost, PathsAndTagNamesBrowseAsTheyAre)
{
    // The node names come back in manifest insertion order and equal to the constants byte for
    // byte.
    EXPECT_THAT(NodeNames(connection_), ElementsAre(kCooling, kVessel));
    std::vector<std::string> tags;
    // The tags of both nodes go into one list, so the expectation below also fixes their order
    // across the two nodes.
    for (const std::string& path : {kCooling, kVessel}) {
        const tessel2_node node = NodeOf(connection_, path);
        uint32_t count = 0;
        ASSERT_EQ(nodeGetNumTags(node, &count), TESSEL2_OK);
        for (uint32_t t = 0; t < count; ++t) {
            tessel2_tag tag = 0;
            ASSERT_EQ(nodeGetTag(node, t, &tag), TESSEL2_OK);
            tags.push_back(Text(tagGetName, tag));
        }
    }
    // Bediener is plain ASCII and stands beside the two non-ASCII tag names as a control.
    EXPECT_THAT(tags, ElementsAre(kTemperature, kPhase, "Bediener"));
    // The log line embeds the path unchanged, so any transcoding between the database and the log
    // would make this match fail.
    EXPECT_THAT(LogMessages(ConnectionLog("Unicode")),
                Contains("Connection::Adding AG Path " + kCooling + " from AG Manifest."));
}

TEST_F(UnicodeHost, TextValuesAndBatchNamesArriveWhole)
{
    // These are the two C parameters of the cooling path and the D parameter of the vessel, read
    // together in one call.
    const std::vector<tessel2_tag> tags = {TagOf(connection_, kCooling, kTemperature),
                                           TagOf(connection_, kCooling, kPhase),
                                           TagOf(connection_, kVessel, "Bediener")};
    tessel2_vector current = 0;
    ASSERT_EQ(readCurrent(connection_, tags.data(), 3, &current), TESSEL2_OK);
    // 37.5 is exact as a float, so Cell(37.5f) can be compared with no tolerance.
    EXPECT_THAT(TakeCells(current), ElementsAre(Cell(37.5f), Cell(kGrowth), Cell(kOperator)));

    const tessel2_node vessel = NodeOf(connection_, kVessel);
    // 77 marks an unset result: if the call left these untouched, the equality checks below would
    // fail.
    tessel2_time start = 77;
    tessel2_time end = 77;
    // The batch name is passed as its UTF-8 bytes through c_str().
    ASSERT_EQ(getBatchTimes(vessel, kBatch.c_str(), k0800, &start, &end), TESSEL2_OK);
    EXPECT_EQ(start, k0800);
    EXPECT_EQ(end, k0800 + 3600);
    tessel2_vector active = 0;
    // A 60-second window from the start lies inside the batch's hour, so the batch must be
    // reported as active.
    ASSERT_EQ(getActiveBatches(vessel, k0800, k0800 + 60, &active), TESSEL2_OK);
    EXPECT_THAT(TakeCells(active), Contains(Cell(BatchCell(kBatch, k0800, k0800 + 3600))));

    // The statements in the log name the path, the tags and the batch as
    // they are.
    const std::vector<std::string> log = LogMessages(ConnectionLog("Unicode"));
    // True when any log message contains the text as a substring.
    const auto mentions = [&](const std::string& text) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    };
    // In the statement, the tag name appears quoted with the _End Timestamp suffix appended, its
    // bytes unchanged.
    EXPECT_TRUE(mentions("PARAMETER='" + kPhase + "_End Timestamp'"));
    EXPECT_TRUE(mentions("AG_PATH='" + kVessel + "' and PS_NAME='" + kBatch + "'"));
}

TEST_F(UnicodeHost, ADataSourceNamedBeyondAsciiOpens)
{
    BrowseSite::Execute(kUnicodeSource, "DELETE FROM AG_MANIFEST; INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, "
                                        "IS_SHARED) VALUES ('" + kVessel + "', 1, 1);");
    EXPECT_THAT(NodeNames(Open("Bench", kUnicodeSource)), ElementsAre(kVessel));
}

}  // namespace
