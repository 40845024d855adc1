// What the probe tells an administrator when a name, a data source or a
// folder is wrong: which configured name a typed one most likely meant, what
// a failed connect's logged cause means, and where the adapter's logs are
// when its data folder cannot take them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ConnectionCheck.h"
#include "ConnectionNames.h"
#include "LogFiles.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel_probe;
using Names = std::vector<std::string>;

// The expected order fits a ranking by distance with case ignored: "Demo" at zero, then "Dem",
// "Demo2" and "demos" at one edit each in their listed order, and the distant "Alpha" and "Plant"
// last.
TEST(ConnectionNames, NearMatchesComeFirstCaseBeforeEdits)
{
    const Names known{"Alpha", "Dem", "Demo", "Demo2", "Plant", "demos"};
    EXPECT_EQ(NearestFirst("demo", known), (Names{"Demo", "Dem", "Demo2", "demos", "Alpha", "Plant"}));
    EXPECT_EQ(NearestFirst("Plnat", known).front(), "Plant");
    // This distance is 1 only because case is ignored and the swapped "me" counts as one edit.
    // Counting the case as well, the D/d change would add a second edit.
    EXPECT_EQ(NameDistance("Dmeo", "demo"), 1u);
    // Against an empty name, the distance is the other name's whole length: "Demo" gives 4.
    EXPECT_EQ(NameDistance("", "Demo"), 4u);

    struct Case {
        std::string typed;
        std::string known;
        bool near;
    };
    // The pairs fit "near" as one edit with case aside. "Lin" is one insertion from "Line" but two
    // edits from "Lane", and "Dmeo" is one swap from "Demo" but more from "Dome". The "Kühl" pair
    // has a non-ASCII letter.
    const Case cases[] = {
        {"demo", "Demo", true},      {"Line4", "LINE4", true},    {"Line4", "Line5", true},
        {"Plnat", "Plant", true},    {"Lin", "Line", true},       {"Lin", "Lane", false},
        {"Reactor", "Raector", true}, {"Demo", "Plant", false},   {"Dmeo", "Demo", true},
        {"Dmeo", "Dome", false},
        {"Kühl", "Kühl2", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNearName(c.typed, c.known), c.near) << c.typed << " / " << c.known;
    }
}

TEST(ConnectionNames, ListsOnlyConfigurationFiles)
{
    const tessel::testing::TemporaryFolder folder;
    // Only a non-empty name between the prefix and the "Configuration.xml" suffix counts: "Demo"
    // and "Kühl 2", with its space kept. The log files, the empty-named file, the ".bak" copy and
    // "notes.txt" are left out.
    for (const char* file : {"Verdanta_DemoConfiguration.xml", "Verdanta_Kühl 2Configuration.xml",
                             "Verdanta_DemoTesselLog.log", "VerdantaTesselLog.log", "Verdanta_Configuration.xml",
                             "Verdanta_PlantConfiguration.xml.bak", "notes.txt"}) {
        std::ofstream(folder.Path() / file) << "x";
    }
    EXPECT_EQ(ConfiguredConnections(folder.Path().string()), (Names{"Demo", "Kühl 2"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(ConfiguredConnections((folder.Path() / "missing").string()).empty());
}

TEST(ConnectFailures, TheLoggedCauseSaysWhatFailed)
{
    const std::string prefix =
        "Connection::Connection: OpenDBConnection: Unable to open database connection with connection string: ";
    struct Case {
        std::string cause;
        std::optional<bool> defined;
        CheckOutcome outcome;
    };
    // The second field is what is known of the data source's definition. With nullopt the logged
    // text decides, as with the not-found message or the [28P01] state. With false, the verdict is
    // NoDataSource whatever the text says. With true, a login message gives LoginRefused, while
    // another state such as [HYT00] stays ConnectFailed.
    const Case cases[] = {
        {prefix + "DSN=Nowhere;: [unixODBC][Driver Manager]Data source name not found and no default driver "
                  "specified.",
         std::nullopt, CheckOutcome::NoDataSource},
        // The driver manager's answer wins over a text that says nothing.
        {prefix + "DSN=Gone;: timeout.", false, CheckOutcome::NoDataSource},
        {prefix + "DSN=VerdantaDemo;Uid=op;: Invalid authorization: login failed for user 'op'.", true,
         CheckOutcome::LoginRefused},
        {prefix + "DSN=Pg;Uid=op;: FATAL:  password authentication failed for user \"op\"", true,
         CheckOutcome::LoginRefused},
        {prefix + "DSN=Pg;: [28P01] refused.", std::nullopt, CheckOutcome::LoginRefused},
        {prefix + "DSN=VerdantaDemo;: [HYT00] the server did not answer in time.", true,
         CheckOutcome::ConnectFailed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyConnectFailure(c.cause, c.defined), c.outcome) << c.cause;
    }
}

TEST(AdapterLogs, FailuresAreReadFromWhereverTheAdapterWroteThem)
{
    const tessel::testing::TemporaryFolder folder;
    // Both variables are set only for this test's scope, so the paths below point into the
    // temporary folder.
    const tessel::testing::ScopedEnvironment data("PROGRAMDATA", (folder.Path() / "data").string());
    const tessel::testing::ScopedEnvironment temporary("TMPDIR", (folder.Path() / "tmp").string());
    // The fallback folder lies under TMPDIR and carries the real user id, so each user gets their
    // own.
    const std::string fallbackFolder =
        (folder.Path() / "tmp" / ("verdanta-tessel-" + std::to_string(::getuid()))).string();
    EXPECT_EQ(FallbackLogFolder(), fallbackFolder);
    // The fallback keeps the connection log's file name: "Line4" gives
    // ".../Verdanta_Line4TesselLog.log" inside the fallback folder.
    EXPECT_EQ(FallbackLogPath(ConnectionLogPath("Line4")), fallbackFolder + "/Verdanta_Line4TesselLog.log");

    // Creating the data folder under PROGRAMDATA lets the primary log be written at
    // ConnectionLogPath.
    std::filesystem::create_directories(folder.Path() / "data" / "Kovane" / "Tessel");
    const std::string entry = "[2024-03-01 07:00:00.002+01:00] [TID:7] [Error]\n";
    std::ofstream(ConnectionLogPath("Line4")) << entry << "old failure\n\n";
    // The AdapterLog is made after the old entry was written. That entry therefore counts as
    // already seen, and NewFailures at 104 finds nothing.
    const AdapterLog log(ConnectionLogPath("Line4"));
    ASSERT_EQ(log.ExistingPlaces().size(), 1u);
    EXPECT_TRUE(log.NewFailures().empty());

    // The data folder refused the next entries; they went to the fallback.
    std::filesystem::create_directories(fallbackFolder);
    std::ofstream(FallbackLogPath(ConnectionLogPath("Line4"))) << entry << "Failed to save configuration\n\n";
    // Each place that now exists is listed, primary before fallback. Only the file written after
    // the AdapterLog was made reports Grew.
    const std::vector<const LogMark*> places = log.ExistingPlaces();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], &log.Primary());
    EXPECT_EQ(places[1], &log.Fallback());
    EXPECT_FALSE(log.Primary().Grew());
    EXPECT_TRUE(log.Fallback().Grew());
    // The message is returned without its header line and without the blank line that ends the
    // entry.
    EXPECT_EQ(log.NewFailures(), (Names{"Failed to save configuration"}));

    // Without TMPDIR the fallback is under /tmp.
    const tessel::testing::ScopedEnvironment unset("TMPDIR", "");
    EXPECT_EQ(FallbackLogFolder(), "/tmp/verdanta-tessel-" + std::to_string(::getuid()));
}

}  // namespace
