// The built probe where an administrator's set-up is wrong: a mistyped or
// empty connection name, and a data folder that the user running the probe
// cannot write (a root-first install met later by a service account). It
// says what happened, names only files that exist, and who owns the folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "ProbeProcess.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel_probe_test;
using Words = std::vector<std::string>;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

// A plain substring test; an empty part is contained in any text.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every file a "  log: PATH" line names.
std::vector<std::string> NamedLogs(const std::string& err)
{
    std::vector<std::string> paths;
    // With multiline, ^ matches at the start of every line of err. The path capture stops at the
    // first whitespace, so a path with a space is cut there.
    static const std::regex line("^  log: (\\S+)", std::regex::multiline);
    for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it) {
        paths.push_back((*it)[1].str());
    }
    return paths;
}

class AdministratorGuidance : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<tessel::testing::TemporaryFolder>();
        // Run once for the whole suite, with the build folder, the suite's temporary folder and a
        // one-day span. Its result is passed to ApplyExports before any test runs.
        ApplyExports(RunScript("demo-prepare", {TESSEL_BUILD_DIR, folder_->Path().string(), "--days", "1"}));
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static std::filesystem::path DataFolder()
    {
        // PROGRAMDATA is read at each call, so under a ScopedEnvironment this names the replaced
        // folder.
        return std::filesystem::path(std::getenv("PROGRAMDATA")) / "Kovane" / "Tessel";
    }

    static std::unique_ptr<tessel::testing::TemporaryFolder> folder_;
};

std::unique_ptr<tessel::testing::TemporaryFolder> AdministratorGuidance::folder_;

TEST_F(AdministratorGuidance, AMistypedNameSaysWhatTheAdapterCreatedAndWhichNamesExist)
{
    struct Case {
        Words arguments;
        std::string name;
        // The comment on meant states its empty-value rule; the other two cases use a different
        // capitalisation and two swapped letters of Demo.
        std::string meant;  // empty: no configured name is near
    };
    const Case cases[] = {
        {{"history", "demo", "Imports:\\Kovane\\Unit1/Temperature", "--start", "2024-03-01", "--points", "2"},
         "demo",
         "Demo"},
        {{"browse", "Dmeo"}, "Dmeo", "Demo"},
        {{"current", "Elsewhere", "Imports:\\Kovane\\Unit1/Temperature"}, "Elsewhere", ""},
    };
    for (const Case& c : cases) {
        const ProbeRun run = RunProbe(c.arguments);
        // The same pattern as the adapter's configuration files: "Dmeo" gives
        // Verdanta_DmeoConfiguration.xml. The run still fails with exit code 1, yet the file is
        // expected to exist.
        const std::string created = (DataFolder() / ("Verdanta_" + c.name + "Configuration.xml")).string();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(std::filesystem::exists(created));
        EXPECT_TRUE(Contains(run.err, "note: connection '" + c.name +
                                          "' had no configuration; the adapter created " + created +
                                          " with default settings, whose data source 'VerdantaTessel' is a "
                                          "placeholder"))
            << run.err;
        EXPECT_TRUE(Contains(run.err, "configured connections: ")) << run.err;
        // Demo must be listed among the configured connections in every case, including the one
        // with no suggestion.
        EXPECT_TRUE(Contains(run.err, "'Demo'")) << run.err;
        if (c.meant.empty()) {
            EXPECT_FALSE(Contains(run.err, "did you mean")) << run.err;
        } else {
            EXPECT_TRUE(Contains(run.err, "did you mean '" + c.meant + "'?")) << run.err;
        }
        for (const std::string& log : NamedLogs(run.err)) {
            EXPECT_TRUE(std::filesystem::exists(log)) << log;
        }

        // The file exists now: the next run meets the same data source, and
        // says nothing of a file being made.
        const ProbeRun again = RunProbe(c.arguments);
        // The second run still fails, now on the placeholder data source of the file made by the
        // first run.
        EXPECT_EQ(again.exitCode, 1) << again.err;
        EXPECT_FALSE(Contains(again.err, "had no configuration")) << again.err;
    }
}

TEST_F(AdministratorGuidance, AnEmptyNameIsRefusedBeforeAnyFileIsMade)
{
    const std::filesystem::path defaultLog = DataFolder() / "VerdantaTesselLog.log";
    std::error_code missing;
    // With the error_code overload, a missing file gives static_cast<std::uintmax_t>(-1). The
    // later comparison therefore holds both when the log stays missing and when its size is
    // unchanged.
    const std::uintmax_t defaultLogSize = std::filesystem::file_size(defaultLog, missing);
    // Every subcommand that takes a connection name, each with otherwise well-formed arguments, so
    // the empty name alone is what gets refused.
    const Words cases[] = {
        {"browse", ""},
        {"current", "", "Imports:\\Kovane\\Unit1/Temperature"},
        {"history", "", "Imports:\\Kovane\\Unit1/Temperature", "--start", "2024-03-01"},
        {"batch-times", "", "Imports:\\Kovane\\Unit1", "--batch", "U1-B0001"},
        {"configure", "", "--dsn", "VerdantaDemo"},
    };
    for (const Words& arguments : cases) {
        const ProbeRun run = RunProbe(arguments);
        // Exit code 2, unlike the 1 of a failed connection.
        EXPECT_EQ(run.exitCode, 2) << arguments[0] << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "the connection name must not be empty")) << run.err;
    }
    // These are the names the patterns give for an empty connection name.
    EXPECT_FALSE(std::filesystem::exists(DataFolder() / "Verdanta_Configuration.xml"));
    EXPECT_FALSE(std::filesystem::exists(DataFolder() / "Verdanta_TesselLog.log"));
    std::error_code stillMissing;
    EXPECT_EQ(std::filesystem::file_size(defaultLog, stillMissing), defaultLogSize);
}

TEST_F(AdministratorGuidance, AServiceUserReadingARootMadeFolderIsToldWhereTheLogsGo)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the probe as another user";
    }
    if (!UserCanRunProbe(kOtherUser, kOtherGroup)) {
        GTEST_SKIP() << "user nobody cannot reach " << TESSEL_PROBE_PATH << " (a folder above it is closed to others)";
    }
    // The demo's database and ODBC files readable to all; its configuration
    // in a data folder only root may write, as a root-first install leaves it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_->Path())) {
        // perm_options::add keeps the bits already set, so others gain read on every entry and
        // traverse on folders. The iterator does not visit the top folder itself, which is set on
        // its own below.
        std::filesystem::permissions(entry.path(), std::filesystem::perms::others_read,
                                     std::filesystem::perm_options::add);
        if (entry.is_directory()) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::others_exec,
                                         std::filesystem::perm_options::add);
        }
    }
    std::filesystem::permissions(folder_->Path(), std::filesystem::perms(0755));
    const tessel::testing::TemporaryFolder root;
    std::filesystem::permissions(root.Path(), std::filesystem::perms(0755));
    const std::filesystem::path dataFolder = root.Path() / "Kovane" / "Tessel";
    std::filesystem::create_directories(dataFolder);
    // DataFolder() is called before PROGRAMDATA is replaced below, so it still names the suite's
    // folder where demo-prepare left the configuration.
    std::filesystem::copy_file(DataFolder() / "Verdanta_DemoConfiguration.xml",
                               dataFolder / "Verdanta_DemoConfiguration.xml");
    std::filesystem::permissions(dataFolder / "Verdanta_DemoConfiguration.xml", std::filesystem::perms(0644));
    const std::filesystem::path temporary = root.Path() / "tmp";
    std::filesystem::create_directories(temporary);
    // World-writable with the sticky bit, so nobody can make its fallback log folder in it.
    std::filesystem::permissions(temporary, std::filesystem::perms(01777));

    const tessel::testing::ScopedEnvironment data("PROGRAMDATA", root.Path().string());
    const tessel::testing::ScopedEnvironment tmp("TMPDIR", temporary.string());
    // Browsing has to succeed even though the data folder cannot be written.
    const ProbeRun run = RunProbeAs(kOtherUser, kOtherGroup, {"browse", "Demo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "Imports:\\Kovane\\Unit3")) << run.out;
    EXPECT_TRUE(Contains(run.err, "note: the data folder " + dataFolder.string() +
                                      " is not writable by user nobody (uid 65534): it belongs to root (uid 0), mode "
                                      "0755; the adapter keeps its logs in " +
                                      (temporary / "verdanta-tessel-65534").string() + " instead"))
        << run.err;
}

// A data folder that another user made: the probe runs as nobody when the
// tests run as root (root would write it anyway), else the folder is made
// read-only for the user that runs them.
class ForeignDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip applies only when running as root. As another user no other account is needed,
        // because RunAsTheOtherUser lowers the folder's mode instead.
        if (::geteuid() == 0 && !UserCanRunProbe(kOtherUser, kOtherGroup)) {
            GTEST_SKIP() << "user nobody cannot reach " << TESSEL_PROBE_PATH
                         << " (a folder above it is closed to others)";
        }
        // Every folder on the way must let the other user through.
        std::filesystem::permissions(top_.Path(), std::filesystem::perms(0755));
        // Neither path is created here except temporary_; each test makes the part of programData_
        // it needs.
        programData_ = top_.Path() / "programdata";
        temporary_ = top_.Path() / "tmp";
        std::filesystem::create_directories(temporary_);
        std::filesystem::permissions(temporary_, std::filesystem::perms(01777));
    }

    ProbeRun RunAsTheOtherUser(const Words& arguments)
    {
        // Both variables are replaced only until this call returns.
        const tessel::testing::ScopedEnvironment data("PROGRAMDATA", programData_.string());
        const tessel::testing::ScopedEnvironment temporary("TMPDIR", temporary_.string());
        if (::geteuid() == 0) {
            return RunProbeAs(kOtherUser, kOtherGroup, arguments);
        }
        // This permissions call throws if the folder is missing, so the non-root path needs the
        // test to have made the data folder first. The 0555 mode is left in place after the run.
        std::filesystem::permissions(programData_ / "Kovane" / "Tessel", std::filesystem::perms(0555));
        return RunProbe(arguments);
    }

    // How the probe names the other user when it runs as nobody.
    static std::string Runner() { return "user nobody (uid " + std::to_string(kOtherUser) + ")"; }

    tessel::testing::TemporaryFolder top_;
    std::filesystem::path programData_;
    std::filesystem::path temporary_;
};

TEST_F(ForeignDataFolder, AFolderTheUserCannotWriteIsNamedWithItsOwner)
{
    const std::filesystem::path dataFolder = programData_ / "Kovane" / "Tessel";
    std::filesystem::create_directories(dataFolder);
    // Under root these folders belong to root, so nobody cannot write them. Run as another user,
    // the data folder is then lowered to 0555.
    for (const auto& folder : {programData_, programData_ / "Kovane", dataFolder}) {
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    }
    const ProbeRun run = RunAsTheOtherUser({"browse", "Plant"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "tessel2_connectionOpen returned 1 (TESSEL2_FAILED)")) << run.err;
    EXPECT_TRUE(Contains(run.err, "the data folder " + dataFolder.string() + " is not writable by ")) << run.err;
    // The owner and mode wording is only checked under root. Otherwise the folder belongs to the
    // user running the tests, with mode 0555.
    if (::geteuid() == 0) {
        EXPECT_TRUE(Contains(run.err, "is not writable by " + Runner() + ": it belongs to root (uid 0), mode 0755"))
            << run.err;
    }
    EXPECT_FALSE(Contains(run.err, "wrote the cause")) << run.err;
    EXPECT_FALSE(Contains(run.err, "had no configuration")) << run.err;
    // Only files that exist are named, wherever the adapter could write.
    for (const std::string& log : NamedLogs(run.err)) {
        EXPECT_TRUE(std::filesystem::exists(log)) << log;
        // Whenever a log is named, a "logged: " line must accompany it.
        EXPECT_TRUE(Contains(run.err, "logged: ")) << run.err;
    }
    // Naming no log is accepted only when the probe says outright that none was written.
    if (NamedLogs(run.err).empty()) {
        EXPECT_TRUE(Contains(run.err, "the adapter wrote no log file")) << run.err;
    }
    // Nothing, not even the connection's configuration or log, was written into the data folder.
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder));
}

TEST_F(ForeignDataFolder, AMissingFolderItsUserCannotCreateIsNamedWithTheParentsOwner)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a parent folder of another owner";
    }
    // Kovane is made but Tessel is not, and the parents stay root-owned at 0755, so nobody cannot
    // create the data folder.
    std::filesystem::create_directories(programData_ / "Kovane");
    for (const auto& folder : {programData_, programData_ / "Kovane"}) {
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    }
    const ProbeRun run = RunAsTheOtherUser({"configure", "Plant", "--dsn", "VerdantaDemo"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "connection 'Plant' was not configured")) << run.err;
    EXPECT_TRUE(Contains(run.err, "the data folder " + (programData_ / "Kovane" / "Tessel").string() +
                                      " does not exist and " + Runner() + " cannot create it in " +
                                      (programData_ / "Kovane").string() + ": it belongs to root (uid 0), mode 0755"))
        << run.err;
    // The configure run must not have created the folder.
    EXPECT_FALSE(std::filesystem::exists(programData_ / "Kovane" / "Tessel"));
}

}  // namespace
