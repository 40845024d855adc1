// What the browse tree keeps of each tag that the host does not see: its data
// type and the replicate grouping taken from the configured discrete tags.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BrowseSite.h"
#include "model/AGType.h"
#include "model/Connection.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel;
using namespace tessel::testing;

// Bundles the three facts kept per tag so one ElementsAre can check them together; operator<<
// prints the type as its integer so failures stay readable.
struct TagFacts {
    std::string name;
    TagDataType type;
    std::string groupBy;
    friend bool operator==(const TagFacts& a, const TagFacts& b)
    {
        return a.name == b.name && a.type == b.type && a.groupBy == b.groupBy;
    }
    friend std::ostream& operator<<(std::ostream& out, const TagFacts& facts)
    {
        return out << facts.name << "/" << static_cast<int>(facts.type) << "/" << facts.groupBy;
    }
};

TEST(Discovery, DataTypesAndReplicateGroupingFollowTheCatalogueAndTheConfiguration)
{
    TemporaryDataFolder data;
    BrowseSite::Execute("Manifest", R"(
        DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES;
        INSERT INTO AG_MANIFEST (AG_PATH) VALUES ('Unit');
        INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
            ('Unit', 'Phase', 'string', 'C', 'G'), ('Unit', 'Shout', 'String', 'C', 'G'),
            ('Unit', 'Start', 'date', 'D', NULL), ('Unit', 'Odd', '', 'D', NULL),
            ('Unit', 'Dose', 'double', 'R', NULL), ('Unit', 'Mass', 'double', 'R', NULL),
            ('Unit', 'Plain', NULL, 'R', NULL);)");
    // Dose is matched twice (the second wins), Mass only with the wrong case
    // of the path, Start is discrete and never grouped.
    WriteConfiguration(data.Folder(), "Discovery", "Manifest",
                       "    <discretetags>\n"
                       "        <discretetag Name=\"Dose\" AGPath=\"Unit\" GroupByReplicateID=\"1\" />\n"
                       "        <discretetag Name=\"Mass\" AGPath=\"unit\" GroupByReplicateID=\"7\" />\n"
                       "        <discretetag Name=\"Start\" AGPath=\"Unit\" GroupByReplicateID=\"3\" />\n"
                       "        <discretetag Name=\"Dose\" AGPath=\"Unit\" GroupByReplicateID=\"Sample\" />\n"
                       "    </discretetags>\n");
    // Uses the model's Connection directly rather than the exported functions, so each tag's data
    // type and replicate grouping can be read.
    Connection connection("Discovery");
    ASSERT_EQ(connection.NodeCount(), 1u);
    const Node& node = connection.NodeAt(0);
    std::vector<TagFacts> facts;
    for (std::size_t i = 0; i < node.TagCount(); ++i) {
        const Tag& tag = node.TagAt(i);
        facts.push_back({tag.Name(), tag.DataType(), tag.GroupByReplicateId()});
    }
    // Data types map case-sensitively: string gives String and date gives Date. String, an empty
    // type and NULL all fall back to Double. Tags come continuous first, then discrete, then
    // replicate.
    EXPECT_THAT(facts, ::testing::ElementsAre(TagFacts{"Phase", TagDataType::String, ""},
                                              TagFacts{"Shout", TagDataType::Double, ""},
                                              TagFacts{"Start", TagDataType::Date, ""},
                                              TagFacts{"Odd", TagDataType::Double, ""},
                                              TagFacts{"Dose", TagDataType::Double, "Sample"},
                                              TagFacts{"Mass", TagDataType::Double, ""},
                                              TagFacts{"Plain", TagDataType::Double, ""}));
    // The seven tags sit at indexes 0 to 6, so 7 is past the end and TagAt throws.
    EXPECT_THROW(node.TagAt(7), std::out_of_range);

    // The three types in their fixed order, one group each but the continuous.
    ASSERT_EQ(node.TypeCount(), 3u);
    EXPECT_EQ(node.TypeAt(0).TableName(), "AG_C_DATA");
    EXPECT_EQ(node.TypeAt(1).TableName(), "AG_D_DATA");
    EXPECT_EQ(node.TypeAt(2).TableName(), "AG_R_DATA");
    // The discrete type holds its tags in one group whose name is empty.
    EXPECT_EQ(node.TypeAt(1).OffsetGroupAt(0).Name(), "");

    // Both Dose entries are logged in configuration order, 1 then Sample, which fits the second
    // one winning. Mass, with its mismatched path case, and the discrete Start are never logged.
    const std::string log = ReadFile(connection.Log().Path());
    const std::string added = "OffsetGroup::OffsetGroup: Discrete tag added: Dose Group by: ";
    EXPECT_THAT(log, ::testing::HasSubstr(added + "1\n"));
    EXPECT_THAT(log, ::testing::HasSubstr(added + "Sample\n"));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("Discrete tag added: Mass")));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("Discrete tag added: Start")));
}

}  // namespace
