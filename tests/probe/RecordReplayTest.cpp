// A site's answers taken home: the demo's probe tour runs with --record
// against the demo data on PostgreSQL through the forwarding driver, then
// with --replay against the recording alone through the emulator driver. Every command prints the same bytes and writes the same chart.
// A recording that lacks one statement makes the command that sends it
// fail, naming the statement.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ProbeProcess.h"
#include "dataset/PostgresDataset.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel_probe_test;
using Words = std::vector<std::string>;

// A tour line's words: bare words and 'single-quoted' words.
Words SplitWords(const std::string& line)
{
    // Walks the line once: a quote copies everything up to the next quote into the current word, a
    // space ends the word, and any other character is appended. For example, history Demo 'A B'
    // gives three words, the last being A B.
    Words words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\'') {
            const size_t close = line.find('\'', i + 1);
            // Quoted text joins any bare text before it in the same word, so ab'c d' gives the
            // single word abc d. An empty pair '' still yields an empty word, because inWord is
            // set.
            word += line.substr(i + 1, close - i - 1);
            i = close;
            inWord = true;
        } else if (line[i] == ' ') {
            // A run of several spaces pushes nothing extra, since inWord is already false after
            // the first space.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += line[i];
            inWord = true;
        }
    }
    // The last word has no trailing space to push it, so it is pushed here.
    if (inWord) words.push_back(word);
    return words;
}

// Reads the tour file again on every call, so the site, desk and partial runs all get the same
// list of commands in file order.
std::vector<Words> TourCommands()
{
    std::ifstream tour(TESSEL_TOUR_FILE);
    std::vector<Words> commands;
    for (std::string line; std::getline(tour, line);) {
        // Lines starting with # or > are skipped; every other non-empty line becomes one command.
        if (!line.empty() && line[0] != '#' && line[0] != '>') commands.push_back(SplitWords(line));
    }
    return commands;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes exactly as written, so charts and configuration text pass
    // through unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// runs holds one ProbeRun per tour command, in tour order. charts holds one entry per file in the
// run's output folder, with the file name and the contents joined by a newline, so a renamed chart
// differs just as a changed one does.
struct TourRun {
    std::vector<ProbeRun> runs;
    std::vector<std::string> charts;
};

class RecordReplay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // The folder and the demo are prepared even when no server is configured, so
        // TearDownTestSuite always has a folder to delete.
        folder_ = new tessel::testing::TemporaryFolder();
        // The variables exported by demo-prepare become this process's environment, which RunProbe
        // hands to every probe child.
        ApplyExports(RunScript("demo-prepare", {TESSEL_BUILD_DIR, folder_->Path().string(), "--days", "3"}));
        // An unset or empty VERDANTA_TEST_POSTGRES leaves server_ empty, and SetUp then skips each
        // test.
        server_ = std::getenv("VERDANTA_TEST_POSTGRES") ? std::getenv("VERDANTA_TEST_POSTGRES") : "";
        if (server_.empty()) return;
        // The server checks the peer, not a password: the connection goes
        // without the demo's account.
        const auto configuration =
            std::filesystem::path(std::getenv("PROGRAMDATA")) / "Kovane/Tessel/Verdanta_DemoConfiguration.xml";
        // Rewrites the configuration line by line, dropping every line that holds
        // key="Credentials". Every other line is kept, and each gets a trailing newline.
        std::string xml = ReadFile(configuration);
        std::ostringstream kept;
        std::istringstream lines(xml);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("key=\"Credentials\"") == std::string::npos) {
                kept << line << "\n";
            }
        }
        std::ofstream(configuration, std::ios::binary) << kept.str();
        // Naming the schema after the process id keeps concurrent runs against one server apart.
        schema_ = "tour" + std::to_string(::getpid());
        // Copies the demo's SQLite database into that schema; SiteDataSource later puts the schema
        // on the search path.
        verdanta_emulator::TransferToPostgres(folder_->Path() / "odbc/verdanta-demo.db",
                                              {Libpq(), schema_});
    }

    static void TearDownTestSuite()
    {
        // Only a suite that got as far as the transfer has a schema to drop.
        if (!schema_.empty()) verdanta_emulator::DropPostgresSchema({Libpq(), schema_});
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override
    {
        if (server_.empty()) GTEST_SKIP() << "needs the PostgreSQL back end";
    }

    static std::string Libpq() { return "host=" + server_ + " port=5432 dbname=verdanta"; }

    // The demo's data source as the site has it: the server behind the
    // forwarding driver.
    static void SiteDataSource()
    {
        // Overwrites the file named by ODBCINI with a single data source entry. Its ConnSettings
        // set the search path to this suite's schema, so unqualified table names resolve there.
        std::ofstream(std::getenv("ODBCINI"))
            << "[VerdantaDemo]\nDriver = " << TESSEL_FORWARD_DRIVER << "\nBackend = PostgreSQL\nBackendDriver = "
            << POSTGRES_ODBC_DRIVER << "\nBackendOptions = Servername=" << server_
            << ";Port=5432;Database=verdanta;ConnSettings={SET search_path TO " << schema_ << "}\n";
    }
    // These global options are put in front of each tour command by RunTour.
    static Words Recording(const std::filesystem::path& recording) { return {"--record", recording.string()}; }
    static Words Replaying(const std::filesystem::path& recording)
    {
        return {"--replay", recording.string(), "--replay-driver", TESSEL_EMULATOR_DRIVER};
    }

    static TourRun RunTour(const std::string& outName, const Words& globalOptions)
    {
        // Each tour gets its own output folder, so the site and desk charts can have the same file
        // names without overwriting each other.
        const auto out = folder_->Path() / outName;
        std::filesystem::create_directories(out);
        TourRun tour;
        for (Words words : TourCommands()) {
            for (std::string& word : words) {
                const size_t at = word.find("{out}");
                // Only the first {out} in a word is replaced; 5 is the length of {out}.
                if (at != std::string::npos) word.replace(at, 5, out.string());
            }
            words.insert(words.begin(), globalOptions.begin(), globalOptions.end());
            tour.runs.push_back(RunProbe(words));
        }
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            tour.charts.push_back(entry.path().filename().string() + "\n" + ReadFile(entry.path()));
        }
        return tour;
    }

    // Shared by every test of the suite: created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static tessel::testing::TemporaryFolder* folder_;
    // The PostgreSQL host. When it is empty, every test of the suite skips.
    static std::string server_;
    // Stays empty until the transfer has run, and TearDownTestSuite drops only a non-empty schema.
    static std::string schema_;
};

tessel::testing::TemporaryFolder* RecordReplay::folder_ = nullptr;
std::string RecordReplay::server_;
std::string RecordReplay::schema_;

TEST_F(RecordReplay, TheTourReplayedPrintsWhatTheServerAnswered)
{
    const auto recording = folder_->Path() / "site.recording";
    SiteDataSource();
    // While the server answers, the site run stores each statement and its answer in the
    // recording.
    const TourRun site = RunTour("site", Recording(recording));
    // The desk has no server: nothing but the recording answers.
    std::ofstream(std::getenv("ODBCINI")).close();
    const TourRun desk = RunTour("desk", Replaying(recording));

    ASSERT_EQ(desk.runs.size(), site.runs.size());
    for (size_t i = 0; i < site.runs.size(); ++i) {
        SCOPED_TRACE("tour command " + std::to_string(i + 1));
        EXPECT_EQ(site.runs[i].exitCode, 0) << site.runs[i].err;
        // A site command with empty output would let an empty replay pass, so the site output must
        // not be empty.
        EXPECT_FALSE(site.runs[i].out.empty());
        EXPECT_EQ(desk.runs[i].exitCode, 0) << desk.runs[i].err;
        EXPECT_EQ(desk.runs[i].out, site.runs[i].out);
    }
    // The tour writes exactly one chart. Comparing its name and its bytes catches both a missing
    // chart and a differing one.
    ASSERT_EQ(site.charts.size(), 1u);
    EXPECT_EQ(desk.charts, site.charts);

    // A recording without one of the statements: the command that sends it
    // fails and says which statement the recording lacks.
    const auto lacking = folder_->Path() / "lacking.recording";
    // The copy is changed, so the full recording stays as it was.
    std::filesystem::copy_file(recording, lacking);
    std::string removed;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(lacking.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* last = nullptr;
        // Picks the statement with the highest id as the one to remove.
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT text FROM recorded_statement ORDER BY id DESC LIMIT 1", -1, &last,
                                     nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(last), SQLITE_ROW);
        removed = reinterpret_cast<const char*>(sqlite3_column_text(last, 0));
        sqlite3_finalize(last);
        sqlite3_stmt* remove = nullptr;
        // Deleting by text removes every row holding that statement, not just the newest one.
        sqlite3_prepare_v2(db, "DELETE FROM recorded_statement WHERE text = ?1", -1, &remove, nullptr);
        sqlite3_bind_text(remove, 1, removed.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(remove), SQLITE_DONE);
        sqlite3_finalize(remove);
        sqlite3_close(db);
    }
    const TourRun partial = RunTour("partial", Replaying(lacking));
    // A command that still succeeds must print what the site printed. Each failing command must
    // name the removed statement, and at least one command must fail.
    size_t failed = 0;
    for (size_t i = 0; i < partial.runs.size(); ++i) {
        if (partial.runs[i].exitCode == 0) {
            EXPECT_EQ(partial.runs[i].out, site.runs[i].out) << "tour command " << i + 1;
            continue;
        }
        ++failed;
        EXPECT_NE(partial.runs[i].err.find("statement not in the recording: " + removed), std::string::npos)
            << partial.runs[i].err;
    }
    EXPECT_GE(failed, 1u);
}

// A small file system of the test's own, filled up but for `room` bytes.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& folder) : folder_(folder)
    {
        std::filesystem::create_directory(folder_);
        // Mounts a 1200k tmpfs open only to its owner. Without the right to mount, the mount
        // fails, mounted_ stays false and the test skips.
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1200k,mode=0700") == 0;
    }
    ~SmallDisk()
    {
        // MNT_DETACH detaches the mount even if something on it is still open.
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    // Fills the disk, then gives back about room bytes. For example, a filler of 1,150,000 bytes
    // with room 57,344 is cut to 1,092,656 bytes. A filler no larger than room is cut to zero.
    void FillBut(off_t room) const
    {
        const auto filler = folder_ / "filler";
        std::FILE* file = std::fopen(filler.c_str(), "wb");
        // On failure, ASSERT_NE returns from FillBut only; the test itself goes on.
        ASSERT_NE(file, nullptr);
        const std::string block(4096, 'f');
        // Writes 4 KiB blocks until a write or a flush fails. Flushing after each block makes a
        // full disk show up at once, not in a later buffered write.
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
        }
        std::fclose(file);
        const auto size = static_cast<off_t>(std::filesystem::file_size(filler));
        ASSERT_EQ(::truncate(filler.c_str(), size > room ? size - room : 0), 0);
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

TEST_F(RecordReplay, ARecordRunThatCannotStoreItsAnswersFailsWithTheCause)
{
    SiteDataSource();
    const SmallDisk disk(folder_->Path() / "small");
    if (!disk.Mounted()) GTEST_SKIP() << "a small file system needs the right to mount";
    const auto recording = folder_->Path() / "small/site.recording";
    // A first browse creates the recording while the disk still has room.
    const ProbeRun browse = RunProbe({"--record", recording.string(), "browse", "Demo"});
    ASSERT_EQ(browse.exitCode, 0) << browse.err;
    // Room for the connection's session and a statement, none for its rows.
    disk.FillBut(56 * 1024);
    const ProbeRun history = RunProbe({"--record", recording.string(), "history", "Demo", "--node",
                                       "Imports:\\Kovane\\Unit1", "Temperature", "--start", "2024-03-01T06:00",
                                       "--interval", "15m", "--points", "32"});
    EXPECT_NE(history.exitCode, 0) << history.out;
    EXPECT_NE(history.err.find("database or disk is full"), std::string::npos) << history.err;
    // The failure must carry SQLite's full-disk message and no text about a rollback.
    EXPECT_EQ(history.err.find("rollback"), std::string::npos) << history.err;

    // What did get stored replays as no answer at all, never as values.
    std::ofstream(std::getenv("ODBCINI")).close();
    const ProbeRun desk = RunProbe({"--replay", recording.string(), "--replay-driver", TESSEL_EMULATOR_DRIVER,
                                    "history", "Demo", "--node", "Imports:\\Kovane\\Unit1", "Temperature",
                                    "--start", "2024-03-01T06:00", "--interval", "15m", "--points", "32"});
    EXPECT_NE(desk.exitCode, 0) << desk.out;
    EXPECT_TRUE(desk.err.find("the recording was cut short") != std::string::npos ||
                desk.err.find("statement not in the recording") != std::string::npos)
        << desk.err;
}

}  // namespace
