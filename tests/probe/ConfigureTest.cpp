// tessel-probe configure: the password comes from standard input only, the
// file is saved as the dialog saves it, and what the library reads back is
// what was given: the settings record deciphers the credentials, and a
// connection opened through the library logs in with them. Then the probe
// opens the saved connection itself and says whether the data source exists
// and the login works.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "ProbeProcess.h"
#include "configuration/Configuration.h"
#include "support/HostLibrary.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel_probe_test;
using tessel::testing::HostLibrary;
using Words = std::vector<std::string>;

// Quotes, a blank and bytes beyond ASCII, as a user may type. (Blanks at the
// ends do not survive an ODBC connection string; see PasswordKeepsEdgeBlanks.)
const std::string kPassword = "p\xC3\xA4ss 'w\"ord";
const std::string kUser = "operator one";

class Configure : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<tessel::testing::TemporaryFolder>();
        ApplyExports(RunScript("demo-prepare", {TESSEL_BUILD_DIR, folder_->Path().string(), "--days", "1"}));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder_->Path() / "odbc" / "verdanta-demo.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO EMULATOR_USERS (UID, PWD) VALUES (?1, ?2)", -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, kUser.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, kPassword.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
        library_ = std::make_unique<HostLibrary>();
    }
    static void TearDownTestSuite()
    {
        library_.reset();
        folder_.reset();
    }

    static std::filesystem::path DataFolder() { return std::filesystem::path(std::getenv("PROGRAMDATA")) / "Kovane" / "Tessel"; }

    // Whether connection `name`, opened through the library, logged in: it
    // opens and shows the three units of the demo database. A refused login
    // fails the open or leaves the connection without nodes.
    static bool LogsIn(const std::string& name)
    {
        tessel2_connection connection = 0;
        if (TESSEL2_EXPORT(*library_, tessel2_connectionOpen)(name.c_str(), &connection) != TESSEL2_OK) {
            return false;
        }
        uint32_t nodes = 0;
        EXPECT_EQ(TESSEL2_EXPORT(*library_, tessel2_connectionGetNumNodes)(connection, &nodes), TESSEL2_OK);
        EXPECT_EQ(TESSEL2_EXPORT(*library_, tessel2_connectionClose)(connection), TESSEL2_OK);
        return nodes == 3;
    }

    // No file of the data folder and no output holds the password.
    static void ExpectPasswordNowhere(const ProbeRun& run)
    {
        const std::string& secret = kPassword;
        EXPECT_EQ(run.out.find(secret), std::string::npos);
        EXPECT_EQ(run.err.find(secret), std::string::npos);
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder())) {
            EXPECT_EQ(tessel::testing::ReadFile(entry.path()).find(secret), std::string::npos) << entry.path();
        }
    }

    static std::unique_ptr<tessel::testing::TemporaryFolder> folder_;
    static std::unique_ptr<HostLibrary> library_;
};

std::unique_ptr<tessel::testing::TemporaryFolder> Configure::folder_;
std::unique_ptr<HostLibrary> Configure::library_;

TEST_F(Configure, SavedCredentialsDecipherToWhatWasGivenAndLogIn)
{
    const ProbeRun run = RunProbe({"configure", "Plant", "--dsn", "VerdantaDemo", "--user", kUser}, kPassword + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Verdanta_PlantConfiguration.xml"), std::string::npos) << run.out;
    ExpectPasswordNowhere(run);

    tessel::Configuration saved("Plant");
    EXPECT_EQ(saved.DSN(), "VerdantaDemo");
    EXPECT_EQ(saved.UserName(), kUser);
    EXPECT_EQ(saved.Password(), kPassword);
    EXPECT_TRUE(LogsIn("Plant"));

    EXPECT_NE(run.out.find("Checked: data source 'VerdantaDemo' exists and the login of user '" + kUser +
                           "' works; the connection shows 3 nodes"),
              std::string::npos)
        << run.out;

    // The same user with another password: the data source refuses it. The
    // file is saved all the same, and says so.
    const ProbeRun wrong = RunProbe({"configure", "Plant", "--dsn", "VerdantaDemo", "--user", kUser}, "wrong\r\n");
    EXPECT_EQ(wrong.exitCode, 3) << wrong.err;
    EXPECT_EQ(tessel::Configuration("Plant").Password(), "wrong");
    EXPECT_FALSE(LogsIn("Plant"));
}

TEST_F(Configure, KeepsTheRestOfAHandEditedFile)
{
    // demo-prepare edited connection Demo's file by hand after configuring it.
    ASSERT_EQ(RunProbe({"configure", "Demo", "--dsn", "VerdantaDemo", "--user", "demo"}, "Demo pass 1\n").exitCode, 0);
    tessel::Configuration demo("Demo");
    EXPECT_EQ(demo.StopTimeField(), "Batch End");
    ASSERT_EQ(demo.DiscreteTags().size(), 6u);
    EXPECT_EQ(demo.DiscreteTags()[0].GroupByReplicateID, "Sample");
    EXPECT_TRUE(LogsIn("Demo"));
}

TEST_F(Configure, ReportsTheLogLevelItKeeps)
{
    std::ofstream(DataFolder() / "Verdanta_QuietConfiguration.xml")
        << "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"LogLevel\" value=\"1\" />\n</settings>\n";
    const ProbeRun run = RunProbe({"configure", "Quiet", "--dsn", "VerdantaDemo", "--no-check"}, "");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("entries up to level 1 "), std::string::npos) << run.out;
    EXPECT_EQ(tessel::Configuration("Quiet").LogLevel(), 1);
}

TEST_F(Configure, FollowsTheCredentialsKeyOfTheEnvironment)
{
    tessel::testing::ScopedEnvironment key("VERDANTA_CREDENTIALS_KEY", "site key of eighteen");
    ASSERT_EQ(RunProbe({"configure", "Keyed", "--dsn", "VerdantaDemo", "--user", kUser}, kPassword + "\n").exitCode, 0);
    EXPECT_EQ(tessel::Configuration("Keyed").Password(), kPassword);
    EXPECT_TRUE(LogsIn("Keyed"));
    {
        tessel::testing::ScopedEnvironment other("VERDANTA_CREDENTIALS_KEY", "another site key");
        EXPECT_EQ(tessel::Configuration("Keyed").Password(), "");
    }
}

TEST_F(Configure, RefusesWhatItCannotSave)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        std::string inError;
    };
    const Case cases[] = {
        {{"configure", "NoInput", "--dsn", "VerdantaDemo", "--user", kUser}, "", 1, "no password on standard input"},
        {{"configure", "Bad/Name", "--dsn", "VerdantaDemo"}, "", 1, "path separator"},
        {{"configure", "Empty", "--dsn", ""}, "", 2, "must not be empty"},
        {{"configure", "", "--dsn", "VerdantaDemo"}, "", 2, "connection name must not be empty"},
        {{"configure", "Plant", "--dsn", "VerdantaDemo", "--user", kUser, "--password", "x"}, "", 2, "--password"},
    };
    for (const Case& c : cases) {
        const ProbeRun run = RunProbe(c.arguments, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[1] << ": " << run.err;
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(DataFolder() / "Verdanta_NoInputConfiguration.xml"));
}

TEST_F(Configure, PasswordKeepsEdgeBlanksAndEndsAtTheFirstLine)
{
    ASSERT_EQ(
        RunProbe({"configure", "Edges", "--dsn", "D", "--user", "u", "--no-check"}, "  two  blanks  \nsecond line\n")
            .exitCode,
        0);
    EXPECT_EQ(tessel::Configuration("Edges").Password(), "  two  blanks  ");
}

TEST_F(Configure, WarnsThatAUserWithAnEmptyPasswordIsNotKept)
{
    // The stored credentials keep a user name only together with a password;
    // the file is still saved as the dialog would save it.
    const ProbeRun run = RunProbe({"configure", "Empty", "--dsn", "D", "--user", "u", "--no-check"}, "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("empty password"), std::string::npos) << run.err;
    tessel::Configuration saved("Empty");
    EXPECT_EQ(saved.DSN(), "D");
    EXPECT_EQ(saved.UserName(), "");
}

TEST_F(Configure, WithoutAUserNoPasswordIsReadOrStored)
{
    const ProbeRun run = RunProbe({"configure", "Open", "--dsn", "VerdantaDemo", "--no-check"}, "not read\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    tessel::Configuration open("Open");
    EXPECT_EQ(open.UserName(), "");
    EXPECT_EQ(open.Password(), "");
}

TEST_F(Configure, ACheckThatFailsSaysWhatIsWrongAndKeepsTheFile)
{
    struct Case {
        std::string name;
        Words arguments;
        std::string input;
        std::vector<std::string> inError;
    };
    const Case cases[] = {
        {"Typo",
         {"--dsn", "VerdantaDemoo", "--user", kUser},
         kPassword + "\n",
         {"Check failed: there is no ODBC data source 'VerdantaDemoo' (ODBC state IM002, data source not found)"}},
        {"Refused",
         {"--dsn", "VerdantaDemo", "--user", kUser},
         "not the password\n",
         {"Check failed: data source 'VerdantaDemo' exists, but it refused the login of user '" + kUser +
              "' (check the user name and the password) (ODBC state 28000, login failed)",
          "logged: ", "login failed for user"}},
        {"Anonymous",
         {"--dsn", "VerdantaDemo"},
         "",
         {"refused a connection without a user name (give one with --user)"}},
        {"Stranger",
         {"--dsn", "VerdantaDemo", "--user", "stranger"},
         kPassword + "\n",
         {"refused the login of user 'stranger'"}},
    };
    for (const Case& c : cases) {
        Words arguments{"configure", c.name};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProbeRun run = RunProbe(arguments, c.input);
        EXPECT_EQ(run.exitCode, 3) << c.name << ": " << run.err;
        EXPECT_NE(run.out.find("Saved connection '" + c.name + "'"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Checked:"), std::string::npos) << run.out;
        for (const std::string& text : c.inError) {
            EXPECT_NE(run.err.find(text), std::string::npos) << c.name << ": " << text << " not in: " << run.err;
        }
        EXPECT_NE(run.err.find("The configuration is saved as given"), std::string::npos) << run.err;
        EXPECT_EQ(tessel::Configuration(c.name).DSN(), c.arguments[1]);
        ExpectPasswordNowhere(run);
    }
}

TEST_F(Configure, NoCheckOnlySaves)
{
    const ProbeRun run =
        RunProbe({"configure", "Later", "--dsn", "NotYetDefined", "--user", kUser, "--no-check"}, kPassword + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("Checked:"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Check failed"), std::string::npos) << run.err;
    EXPECT_EQ(tessel::Configuration("Later").DSN(), "NotYetDefined");
    // Saving logs; only a check would have tried the data source.
    EXPECT_EQ(tessel::testing::ReadFile(DataFolder() / "Verdanta_LaterTesselLog.log").find("OpenDBConnection"),
              std::string::npos);
}

TEST_F(Configure, ANewNameIsNotedWithTheNamesThatExist)
{
    // "demo" is not "Demo": the file is new, and the probe points at the
    // name that was most likely meant.
    const ProbeRun run =
        RunProbe({"configure", "demo", "--dsn", "VerdantaDemo", "--user", "demo"}, "Demo pass 1\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("note: connection 'demo' is new: its file was created"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("did you mean 'Demo'?"), std::string::npos) << run.err;
    const ProbeRun again =
        RunProbe({"configure", "demo", "--dsn", "VerdantaDemo", "--user", "demo"}, "Demo pass 1\n");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err.find("is new"), std::string::npos) << again.err;
}

TEST_F(Configure, AMissingDataSourceIsFoundEvenWhenTheLogKeepsNoErrors)
{
    // LogLevel 0 keeps the connect failure out of the log; the driver
    // manager's own list still tells that the data source is not there.
    std::ofstream(DataFolder() / "Verdanta_SilentConfiguration.xml")
        << "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"LogLevel\" value=\"0\" />\n</settings>\n";
    const ProbeRun missing = RunProbe({"configure", "Silent", "--dsn", "Nowhere"}, "");
    EXPECT_EQ(missing.exitCode, 3) << missing.err;
    EXPECT_NE(missing.err.find("there is no ODBC data source 'Nowhere' (ODBC state IM002"), std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.err.find("Data source name not found"), std::string::npos) << "not from the log: " << missing.err;

    // A data source given as a connection string is looked up by its DSN.
    const ProbeRun refused = RunProbe({"configure", "Silent", "--dsn", "DSN=VerdantaDemo;"}, "");
    EXPECT_EQ(refused.exitCode, 3) << refused.err;
    EXPECT_EQ(refused.err.find("there is no ODBC data source"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Check failed: the adapter could not open connection 'Silent'"), std::string::npos)
        << refused.err;
}

}  // namespace
