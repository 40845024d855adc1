// Recording through the forwarding driver: what the caller receives stays
// the same, and the recording holds every answer as delivered, failures
// with their diagnostics, and never a password. Replaying it through the
// emulator driver gives the caller those answers again, and nothing else.
#include "EmulatorSite.h"
#include "OdbcTestClient.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace emulator_test {
namespace {

// Five AG_C_DATA rows under path P1, chosen so that a recording must keep every detail. T1 holds
// 0.1, -1e-300 (a value that rounds to zero in short decimal text), and NULL, at times including a
// .125 fraction of a second. S1 holds text beyond ASCII, with one character outside the Basic
// Multilingual Plane that takes two UTF-16 units, and text with a doubled SQL quote and a
// backslash. The last row has NULL PS_NAME and OFFSET.
const char* const kPlantSql =
    "INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('P1', 1, 1);\n"
    "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE, PS_NAME, OFFSET) VALUES\n"
    "  ('P1', 'T1', '2024-03-01 08:00:00', 0.1, NULL, 'B1', 0),\n"
    "  ('P1', 'T1', '2024-03-01 08:00:01.125', -1e-300, NULL, 'B1', 1),\n"
    "  ('P1', 'T1', '2024-03-01 08:00:02', NULL, NULL, 'B1', 2),\n"
    "  ('P1', 'S1', '2024-03-01 08:00:00', NULL, 'Größe ✓ 𝄞', 'B1', 0),\n"
    "  ('P1', 'S1', '2024-03-01 08:00:01', NULL, 'it''s \\ back', NULL, NULL);\n";

// Sorted by PARAMETER and then TIME, so the two S1 rows come before the three T1 rows. The
// expected arrays in HoldsEveryAnswerAsDelivered follow this order.
const char* const kRead =
    "SELECT PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE FROM SCHEMA.OAUSER.AG_C_DATA WHERE AG_PATH='P1' "
    "ORDER BY PARAMETER, TIME";
// A statement that fails because the column does not exist, so every run records one failure with
// diagnostics.
const char* const kBadRead = "SELECT NO_SUCH_COLUMN FROM SCHEMA.OAUSER.AG_C_DATA";

// Returns the whole file as raw bytes. A file that is missing reads as an empty string, so a
// search for a secret in an absent -wal or -journal file finds nothing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows of kRead fetched in blocks of three into bound arrays: the value
// as a double, the time as a timestamp, the text as UTF-16; each row as text.
std::vector<std::string> ReadBlocks(const OdbcConnection& connection) {
    // Statement attributes are set before the execute, and columns are bound after it.
    OdbcStatement statement(connection);
    SQLULEN fetched = 0;
    SQLUSMALLINT status[3] = {};
    SQLDOUBLE values[3] = {};
    SQL_TIMESTAMP_STRUCT times[3] = {};
    SQLWCHAR texts[3][16] = {};
    SQLLEN valueLength[3] = {}, timeLength[3] = {}, textLength[3] = {};
    SQLHSTMT h = statement.Handle();
    // Each SQLFetch fills up to three rows of the arrays. With five rows, `fetched` is 3 and then
    // 2. Column 1, PARAMETER, is left unbound.
    EXPECT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(3), 0)));
    EXPECT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0)));
    EXPECT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status, 0)));
    EXPECT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(kRead))) << statement.Diagnostic();
    // Column-wise binding: each array is strided by the size of one of its elements, and each has
    // its own length array.
    SQLBindCol(h, 2, SQL_C_TYPE_TIMESTAMP, times, sizeof times[0], timeLength);
    SQLBindCol(h, 3, SQL_C_DOUBLE, values, sizeof values[0], valueLength);
    SQLBindCol(h, 4, SQL_C_WCHAR, texts, sizeof texts[0], textLength);
    std::vector<std::string> rows;
    // Stops at SQL_NO_DATA or at an error. Only the first `fetched` entries of the arrays are
    // valid after each call.
    for (SQLRETURN rc; SQL_SUCCEEDED(rc = SQLFetch(h));) {
        for (SQLULEN r = 0; r < fetched; ++r) {
            char line[512];
            const SQL_TIMESTAMP_STRUCT& t = times[r];
            // The fraction is printed as nine digits of nanoseconds, so .125 appears as 125000000.
            std::snprintf(line, sizeof line, "%04d-%02u-%02u %02u:%02u:%02u.%09u|%s|", t.year, t.month, t.day, t.hour,
                          t.minute, t.second, static_cast<unsigned>(t.fraction),
                          valueLength[r] == SQL_NULL_DATA ? "NULL" : std::to_string(values[r]).c_str());
            std::string row = line;
            // std::to_string rounds to six decimals, which turns -1e-300 into "-0.000000". The raw
            // bit pattern of the double is appended so that every bit is compared.
            if (valueLength[r] != SQL_NULL_DATA) {
                unsigned long long bits = 0;
                std::memcpy(&bits, &values[r], sizeof bits);
                row += std::to_string(bits);
            }
            row += "|";
            if (textLength[r] == SQL_NULL_DATA) row += "NULL";
            // textLength is in bytes, and each UTF-16 unit takes two. Each unit is appended as a
            // number, so both halves of a surrogate pair are checked.
            for (SQLLEN i = 0; textLength[r] > 0 && i < textLength[r] / 2; ++i) row += std::to_string(texts[r][i]) + ",";
            rows.push_back(row);
        }
    }
    return rows;
}

// Everything one connection receives for the three statements of AskAll. The tests compare it
// field by field between the plain, recorded and replayed runs.
struct Answer {
    std::vector<Row> rows;
    std::string failure;
    std::vector<std::string> blocks;
};

// The order matters to the recording: kRead, then kBadRead, then kRead again through ReadBlocks.
// That makes statement ids 1, 2 and 3, and gives the second kRead occurrence 2. Each statement is
// closed before the next starts.
Answer AskAll(const std::string& connectionString) {
    OdbcConnection connection;
    connection.Open(connectionString);
    Answer answer;
    {
        OdbcStatement statement(connection);
        // Query hands back each field as text, with NULL as an empty Field.
        answer.rows = statement.Query(kRead);
    }
    {
        OdbcStatement statement(connection);
        EXPECT_EQ(statement.ExecDirect(kBadRead), SQL_ERROR);
        answer.failure = statement.Diagnostic();
    }
    answer.blocks = ReadBlocks(connection);
    return answer;
}

class Recording : public ::testing::Test {
protected:
    // Builds the databases once for the whole suite. Plain reads plant.db directly. Recorded reads
    // the same file and records to site.recording. Big holds 20,000 rows.
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        const std::string plant = site.MakeDatabase("plant.db", kPlantSql);
        // More rows than the recorder holds before it writes them.
        const std::string big = site.MakeDatabase(
            "big.db",
            "INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES ('P1', 1, 1);\n"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999)\n"
            "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE, PS_NAME, OFFSET)\n"
            "SELECT 'P1', 'T1', datetime('2024-03-01 00:00:00', '+' || i || ' seconds'), i, NULL, 'B1', i FROM n;\n");
        site.Register({
            {"Plain", plant, ""},
            {"Recorded", plant, "RecordTo = " + site.Path("site.recording")},
            {"Big", big, ""},
        });
        // The emulator driver over recordings, beside them; written before
        // the first connect, as the driver manager keeps what it read.
        std::ofstream(site.Path("odbc.ini"), std::ios::app) << "[Replayed]\nDriver = Verdanta Emulator\n";
    }
    // Removes the site and every file the tests made inside it.
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }

    // Every test starts with site.recording removed. Tests that need a file of their own switch
    // path_ afterwards.
    void SetUp() override {
        if (!EmulatorSite::Get().OnPostgres()) GTEST_SKIP() << "recording needs the forwarding driver's back end";
        path_ = EmulatorSite::Get().Path("site.recording");
        std::filesystem::remove(path_);
    }

    // Opens the recording read-only, so looking at it cannot change it. Every column comes back as
    // SQLite's text form, and SQL NULL as "<null>", so expectations are plain strings. For
    // example, the real 0.1 reads as "0.1".
    std::vector<std::vector<std::string>> Select(const std::string& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::vector<std::vector<std::string>> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    // A recording of the test's own: a process counts the texts it asked of each file.
    void UseOwnRecording() {
        // The file is named after the running test and removed first, so a replay sees only the
        // statements this test recorded.
        path_ = EmulatorSite::Get().Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                         ".recording");
        std::filesystem::remove(path_);
    }
    // The path is wrapped in braces so that a ';' or '=' in it cannot end the value. The tests
    // read path_, which means this RecordTo takes the place of the one in the DSN's entry.
    std::string Recorder() const { return "DSN=Recorded;RecordTo={" + path_ + "}"; }
    // Replays through the emulator DSN written in SetUpTestSuite, from the same file the recorder
    // wrote.
    std::string Replayer() const { return "DSN=Replayed;ReplayFrom={" + path_ + "}"; }

    std::string path_;
};

// Recording must not change what the caller gets: the rows, the diagnostic text and the bound
// block results.
TEST_F(Recording, TheCallerReceivesTheSameAnswersWithAndWithoutIt) {
    const Answer plain = AskAll("DSN=Plain");
    const Answer recorded = AskAll("DSN=Recorded");
    EXPECT_EQ(recorded.rows, plain.rows);
    EXPECT_EQ(recorded.failure, plain.failure);
    EXPECT_EQ(recorded.blocks, plain.blocks);
    // Five rows of plant.db under P1, both as text and as bound blocks.
    ASSERT_EQ(plain.rows.size(), 5u);
    EXPECT_EQ(plain.blocks.size(), 5u);
    EXPECT_TRUE(std::filesystem::exists(path_));
    EXPECT_FALSE(plain.failure.empty());
}

// Reads the recording back table by table after a single AskAll.
TEST_F(Recording, HoldsEveryAnswerAsDelivered) {
    const Answer answer = AskAll("DSN=Recorded");
    // The statements in order, with their occurrence and outcome.
    EXPECT_EQ(Select("SELECT text, occurrence, outcome, row_count, duration_us >= 0 FROM recorded_statement ORDER BY id"),
              (std::vector<std::vector<std::string>>{{kRead, "1", "rows", "5", "1"},
                                                     {kBadRead, "1", "failed", "-1", "1"},
                                                     {kRead, "2", "rows", "5", "1"}}));
    // Columns as the driver described them.
    const auto columns = Select("SELECT position, name, sql_type FROM recorded_column WHERE statement = 1 ORDER BY position");
    // Four columns: PARAMETER, TIME, NUMBER_VALUE and TEXT_VALUE. Index 1 is TIME.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[1][1], "time");
    EXPECT_EQ(columns[1][2], std::to_string(SQL_TYPE_TIMESTAMP));
    // Read in text pieces: every field as the caller got it, NULL as NULL.
    const auto textRows = Select("SELECT c1, c2, c3, c4 FROM recorded_row WHERE statement = 1 ORDER BY row_number");
    // Compared with what the caller received, with NULL written as "<null>" on both sides.
    ASSERT_EQ(textRows.size(), answer.rows.size());
    for (size_t r = 0; r < textRows.size(); ++r) {
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(textRows[r][c], answer.rows[r][c].value_or("<null>")) << "row " << r << " column " << c;
        }
    }
    // Read into bound arrays: doubles bit for bit, timestamps with their
    // fraction, wide text back in UTF-8; unbound columns stay NULL.
    EXPECT_EQ(Select("SELECT c1, c2, typeof(c3), quote(c3), c4 FROM recorded_row WHERE statement = 3 ORDER BY row_number"),
              (std::vector<std::vector<std::string>>{
                  {"<null>", "2024-03-01 08:00:00", "null", "NULL", "Größe ✓ 𝄞"},
                  {"<null>", "2024-03-01 08:00:01", "null", "NULL", "it's \\ back"},
                  {"<null>", "2024-03-01 08:00:00", "real", "0.1", "<null>"},
                  {"<null>", "2024-03-01 08:00:01.125000000", "real", "-1.0e-300", "<null>"},
                  {"<null>", "2024-03-01 08:00:02", "null", "NULL", "<null>"},
              }));
    // The failure with the driver's diagnostics.
    const auto diagnostics = Select("SELECT sqlstate, native_error, message FROM recorded_diagnostic WHERE statement = 2");
    ASSERT_EQ(diagnostics.size(), 1u);
    // Diagnostic's text is the SQLSTATE, a space, and the message, so the recorded row must
    // rebuild it exactly.
    EXPECT_EQ(answer.failure, diagnostics[0][0] + " " + diagnostics[0][2]);
}

// Each key that carries a secret must be dropped, not blanked, so even the key names PWD and
// Secret must not appear. The password value sits in braces with a ';' inside, so the whole braced
// value must go.
TEST_F(Recording, NeverHoldsAPassword) {
    {
        OdbcConnection connection;
        // The server checks peers, not passwords: the given one is handed on.
        connection.Open("DSN=Recorded;UID=root;PWD={s3cret;Value};ClientSecret=an0ther;AuthToken=t0ken");
        OdbcStatement statement(connection);
        statement.Query(kRead);
    }
    // The recording was removed in SetUp, so this connection wrote the only session.
    const auto sessions = Select("SELECT data_source, connection_string FROM recording_session");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0][0], "Recorded");
    EXPECT_NE(sessions[0][1].find("UID=root"), std::string::npos) << sessions[0][1];
    EXPECT_NE(sessions[0][1].find("Servername="), std::string::npos) << sessions[0][1];
    for (const char* secret : {"s3cret", "an0ther", "t0ken", "PWD", "Secret"}) {
        EXPECT_EQ(sessions[0][1].find(secret), std::string::npos) << secret;
        // Checks the recording and any -wal or -journal beside it. A file that is absent reads as
        // empty and passes.
        for (const std::string suffix : {"", "-wal", "-journal"}) {
            EXPECT_EQ(ReadFile(path_ + suffix).find(secret), std::string::npos) << secret << " in " << path_ + suffix;
        }
    }
}

// Only keys known to be harmless are kept. pqopt is dropped whole, together with the password
// inside its value.
TEST_F(Recording, KeepsOnlyConnectionKeysKnownToHoldNoSecret) {
    // A password can hide in the value of a key whose name says nothing of it.
    {
        OdbcConnection connection;
        connection.Open("DSN=Recorded;UID=root;pqopt={password=x5secret}");
        OdbcStatement statement(connection);
        statement.Query(kRead);
    }
    // The recording was removed in SetUp, so this connection's session is the only one.
    const auto sessions = Select("SELECT connection_string FROM recording_session");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(sessions[0][0].find("UID=root"), std::string::npos) << sessions[0][0];
    EXPECT_NE(sessions[0][0].find("Database=verdanta"), std::string::npos) << sessions[0][0];
    // Nor the data source's own keys beyond the known ones.
    for (const char* secret : {"x5secret", "pqopt", "ConnSettings"}) {
        for (const std::string suffix : {"", "-wal", "-journal"}) {
            EXPECT_EQ(ReadFile(path_ + suffix).find(secret), std::string::npos) << secret << " in " << path_ + suffix;
        }
    }
}

TEST_F(Recording, ANewRecordingAndItsJournalsAreTheCallersAlone) {
    // With the umask at 0, a mode of 0600 can only come from the recorder itself and not from the
    // process's mask. The old mask is put back right after the connect.
    const mode_t umask = ::umask(0);
    OdbcConnection connection;
    connection.Open(Recorder());
    ::umask(umask);
    OdbcStatement statement(connection);
    statement.Query(kRead);
    // The -wal and -shm files exist once a read is recorded, and each must be readable and
    // writable by the owner only.
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        struct stat status {};
        ASSERT_EQ(::stat((path_ + suffix).c_str(), &status), 0) << suffix;
        EXPECT_EQ(status.st_mode & 07777, 0600u) << suffix;
    }
}

// The connect fails on an unknown database, so nothing may be left behind: no recording and no
// -wal file.
TEST_F(Recording, NoFileIsMadeWhenTheConnectFails) {
    OdbcConnection connection;
    EXPECT_EQ(connection.Connect(Recorder() + ";Database=no_such_database"), SQL_ERROR);
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
}

// Each target must be refused before anything is written, leaving its bytes as they were.
TEST_F(Recording, AFileItMustNotWriteIntoIsRefusedUntouched) {
    // A recording to start from.
    {
        // A valid recording at path_, copied below to serve as targets.
        OdbcConnection connection;
        connection.Open(Recorder());
    }
    const std::string folder = EmulatorSite::Get().Path("refused");
    std::filesystem::create_directory(folder);
    const std::string others = folder + "/others.recording";
    std::filesystem::copy_file(path_, others);
    // Files of another user need the right to give a file away (root).
    const bool givenAway = ::chown(others.c_str(), 65534, 65534) == 0;
    const std::string linked = folder + "/linked.recording";
    std::filesystem::create_symlink(path_, linked);
    const std::string plant = folder + "/plant.db";
    std::filesystem::copy_file(EmulatorSite::Get().Path("plant.db"), plant);
    const std::string planted = folder + "/planted.recording";
    std::filesystem::copy_file(path_, planted);
    // An empty -wal file beside a valid recording, which is handed to another owner below.
    std::ofstream(planted + "-wal").close();
    const bool plantedAway = ::chown((planted + "-wal").c_str(), 65534, 65534) == 0;
    const std::string empty = folder + "/empty.recording";
    std::ofstream(empty).close();
    struct Case {
        std::string path;
        const char* says;
    };
    std::vector<Case> cases = {
        {linked, "it is a symbolic link"},
        {folder, "it is not a regular file"},
        {plant, "is not a recording: it has no table recording_session"},
        {empty, "is not a recording"},
    };
    if (givenAway) cases.push_back({others, "it belongs to another user"});
    if (plantedAway) cases.push_back({planted, "its -wal file is not a regular file of this user"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A snapshot of a regular file's bytes. The folder has none, so it gets an empty string.
        const std::string before = std::filesystem::is_regular_file(c.path) ? ReadFile(c.path) : "";
        OdbcConnection connection;
        EXPECT_EQ(connection.Connect("DSN=Recorded;RecordTo={" + c.path + "}"), SQL_ERROR);
        const std::string diagnostic = connection.Diagnostic();
        // Every refusal is a general error (HY000), and its text names the cause given in `says`.
        EXPECT_EQ(diagnostic.substr(0, 6), "HY000 ") << diagnostic;
        EXPECT_NE(diagnostic.find(c.says), std::string::npos) << diagnostic;
        if (std::filesystem::is_regular_file(c.path)) {
            EXPECT_EQ(ReadFile(c.path), before);
        }
    }
    // The link is still a link, so nothing replaced or followed it.
    EXPECT_EQ(std::filesystem::symlink_status(linked).type(), std::filesystem::file_type::symlink);
    // No -wal appears beside plant.db, so it was not opened as a recording for writing.
    EXPECT_FALSE(std::filesystem::exists(plant + "-wal"));
    if (plantedAway) {
        ASSERT_TRUE(std::filesystem::exists(planted + "-wal"));
        // The foreign -wal file is still there and still empty.
        EXPECT_EQ(std::filesystem::file_size(planted + "-wal"), 0u);
    }
}

// SQL_C_DEFAULT with a null length pointer leaves the recorder only the terminator to find where
// the text ends.
TEST_F(Recording, CharacterDataWithoutALengthEndsAtItsTerminator) {
    UseOwnRecording();
    const char* read = "SELECT PARAMETER, TEXT_VALUE FROM SCHEMA.OAUSER.AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='S1' "
                       "ORDER BY TIME";
    {
        OdbcConnection connection;
        connection.Open(Recorder());
        OdbcStatement statement(connection);
        SQLHSTMT h = statement.Handle();
        // Buffers that held something longer before.
        char bound[128], got[128];
        // Filled with 'Z' so that any byte read past the terminator would show up in the
        // recording.
        std::memset(bound, 'Z', sizeof bound);
        ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(read))) << statement.Diagnostic();
        // The driver's own C type of the column: text, with its terminator.
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindCol(h, 2, SQL_C_DEFAULT, bound, sizeof bound, nullptr)));
        std::vector<std::string> received;
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            std::memset(got, 'Z', sizeof got);
            // Each row is refilled with 'Z' before the call, so `got` holds only what this fetch
            // wrote.
            ASSERT_EQ(SQLGetData(h, 1, SQL_C_CHAR, got, sizeof got, nullptr), SQL_SUCCESS) << statement.Diagnostic();
            received.push_back(std::string(got) + "|" + bound);
            std::memset(bound, 'Z', sizeof bound);
        }
        ASSERT_EQ(received, (std::vector<std::string>{"S1|Größe ✓ 𝄞", "S1|it's \\ back"}));
    }
    EXPECT_EQ(Select("SELECT c1, c2, length(CAST(c1 AS BLOB)), length(CAST(c2 AS BLOB)) FROM recorded_row "
                     "ORDER BY row_number"),
              (std::vector<std::vector<std::string>>{{"S1", "Größe ✓ 𝄞", "2", std::to_string(std::strlen("Größe ✓ 𝄞"))},
                                                     {"S1", "it's \\ back", "2", "11"}}));
}

// A small file system of its own that the test fills up.
class SmallDisk {
public:
    // A tmpfs of 1200 KB mounted on the folder. The mount needs the right to mount, and Mounted
    // reports whether it worked.
    explicit SmallDisk(const std::string& folder) : folder_(folder) {
        std::filesystem::create_directory(folder_);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1200k,mode=0700") == 0;
    }
    // MNT_DETACH unmounts even while files on it are still open.
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    // Copying is deleted, so the unmount happens once.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    // Writes a file until no byte more fits.
    void Fill() const {
        // Writes 4096-byte blocks until a write or flush falls short.
        std::FILE* filler = std::fopen((folder_ + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        // Then reopens the file and appends one byte at a time until a byte cannot be flushed,
        // which uses up the space the last partial block left free.
        while (std::FILE* more = std::fopen((folder_ + "/filler").c_str(), "ab")) {
            const bool wrote = std::fputc('f', more) != EOF && std::fflush(more) == 0;
            std::fclose(more);
            if (!wrote) break;
        }
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

// The disk is filled after the connect, so the connect succeeds and the first write of a
// statement's recording is the one that fails.
TEST_F(Recording, ARecordingThatFillsItsDiskFailsTheCallWithTheCause) {
    const SmallDisk disk(EmulatorSite::Get().Path("small"));
    if (!disk.Mounted()) GTEST_SKIP() << "a small file system needs the right to mount";
    path_ = EmulatorSite::Get().Path("small/site.recording");
    // Required, as the probe's record run asks for it.
    ::setenv("VERDANTA_RECORD_REQUIRED", "1", 1);
    OdbcConnection connection;
    connection.Open(Recorder());
    disk.Fill();
    OdbcStatement statement(connection);
    const SQLRETURN rc = statement.ExecDirect(kRead);
    const std::string diagnostic = statement.Diagnostic();
    ::unsetenv("VERDANTA_RECORD_REQUIRED");
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(diagnostic.substr(0, 6), "HY000 ") << diagnostic;
    EXPECT_NE(diagnostic.find("database or disk is full"), std::string::npos) << diagnostic;
    // The caller sees the cause from SQLite, not a message about the rollback that follows it.
    EXPECT_EQ(diagnostic.find("rollback"), std::string::npos) << diagnostic;
    // Every later execution fails too: none goes unrecorded.
    OdbcStatement later(connection);
    EXPECT_EQ(later.ExecDirect(kRead), SQL_ERROR);
}

// Without VERDANTA_RECORD_REQUIRED, the caller still gets its five rows while the recording falls
// short.
TEST_F(Recording, ARecordingCutShortByAFullDiskNeverReplaysAsSuccess) {
    const SmallDisk disk(EmulatorSite::Get().Path("small"));
    if (!disk.Mounted()) GTEST_SKIP() << "a small file system needs the right to mount";
    path_ = EmulatorSite::Get().Path("small/site.recording");
    {
        OdbcConnection connection;
        connection.Open(Recorder());
        disk.Fill();
        // Not required: the host at the site goes on unaware.
        OdbcStatement statement(connection);
        EXPECT_EQ(statement.Query(kRead).size(), 5u);
    }
    OdbcConnection connection;
    connection.Open(Replayer());
    OdbcStatement statement(connection);
    EXPECT_EQ(statement.ExecDirect(kRead), SQL_ERROR);
    // The replay must not report success for a read the recording could not keep.
    EXPECT_NE(statement.Diagnostic(), "") << "the replay answered with success";
}

// The child records a read of Big's 20,000 rows and dies part way through it.
TEST_F(Recording, ARecordingProcessKilledHalfWayNeverReplaysAsSuccess) {
    UseOwnRecording();
    const char* read = "SELECT TIME, NUMBER_VALUE FROM SCHEMA.OAUSER.AG_C_DATA WHERE AG_PATH='P1' ORDER BY TIME";
    // Buffered output is flushed before the fork so that it is not written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed once the first rows reached the file, as kill -9 would.
        SQLHENV env = SQL_NULL_HENV;
        SQLHDBC dbc = SQL_NULL_HDBC;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // The child uses raw ODBC calls, not the test client. Exit codes 2, 3 and 4 show which
        // step failed, and the parent prints that code when the child was not killed.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        const std::string text = "DSN=Big;RecordTo={" + path_ + "}";
        if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                            SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
            ::_exit(2);
        }
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(read)), SQL_NTS))) {
            ::_exit(3);
        }
        SQLDOUBLE value = 0;
        SQLLEN length = 0;
        SQLBindCol(stmt, 2, SQL_C_DOUBLE, &value, 0, &length);
        // 16385 fetches: the rows are expected to reach the file in batches, and the test expects
        // the 16384 rows before the last fetch to be written. The read itself is still open, since
        // Big holds 20,000 rows.
        for (int row = 0; row < 16385; ++row) {
            if (!SQL_SUCCEEDED(SQLFetch(stmt))) ::_exit(4);
        }
        // Killed with SIGKILL, so no destructor or exit handler runs and the recording gets no
        // outcome.
        std::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only a child killed by a signal counts. WEXITSTATUS in the message explains an early _exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recording process ended with " << WEXITSTATUS(status);
    // The read is all the recording holds: its first rows, and no outcome.
    EXPECT_EQ(Select("SELECT text, outcome IS NULL, (SELECT count(*) FROM recorded_row WHERE statement = s.id) "
                     "FROM recorded_statement s"),
              (std::vector<std::vector<std::string>>{{read, "1", "16384"}}));
    OdbcConnection connection;
    connection.Open(Replayer());
    OdbcStatement statement(connection);
    // The replay reports the missing outcome, not the 16384 rows as a complete read.
    EXPECT_EQ(statement.ExecDirect(read), SQL_ERROR);
    EXPECT_NE(statement.Diagnostic().find("HY000 [Verdanta][Emulator]General error: the recording was cut short"),
              std::string::npos)
        << statement.Diagnostic();
}


// Records and then replays the same three statements from this test's own file.
TEST_F(Recording, ReplayGivesTheRecordedAnswersAgain) {
    UseOwnRecording();
    const Answer recorded = AskAll(Recorder());
    const Answer replayed = AskAll(Replayer());
    EXPECT_EQ(replayed.rows, recorded.rows);
    EXPECT_EQ(replayed.blocks, recorded.blocks);
    // The failure with the server's state and words.
    ASSERT_GE(recorded.failure.size(), 6u);
    // The SQLSTATE must match. The recorded message, which follows the "HY000 " style prefix at
    // index 6, must appear inside the replayed one.
    EXPECT_EQ(replayed.failure.substr(0, 5), recorded.failure.substr(0, 5));
    EXPECT_NE(replayed.failure.find(recorded.failure.substr(6)), std::string::npos) << replayed.failure;
}

// Replays the same text answered differently twice. The nth asking gets the nth answer, and every
// asking after the last gets the last.
TEST_F(Recording, ReplayTheNthAskingGetsTheNthAnswerAndTheLastAfterThat) {
    UseOwnRecording();
    const std::string plant = EmulatorSite::Get().Path("plant.db");
    // NUMBER_VALUE > 0 matches only the 0.1 row of T1. The -1e-300 and NULL rows stay out.
    const std::string read = "SELECT NUMBER_VALUE FROM SCHEMA.OAUSER.AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T1' "
                             "AND NUMBER_VALUE > 0";
    // Changes plant.db directly with SQLite, then calls the site's Sync for that file.
    auto changeValue = [&](const char* value) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(plant.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("UPDATE AG_C_DATA SET NUMBER_VALUE = ") + value +
                                " WHERE PARAMETER='T1' AND NUMBER_VALUE > 0";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        EmulatorSite::Get().Sync(plant);
    };
    {
        OdbcConnection connection;
        connection.Open(Recorder());
        OdbcStatement statement(connection);
        EXPECT_EQ(statement.Query(read), (std::vector<Row>{{"0.1"}}));
        changeValue("7.25");
        EXPECT_EQ(statement.Query(read), (std::vector<Row>{{"7.25"}}));
        // Puts back 0.1 so that later tests see plant.db as it was built.
        changeValue("0.1");
    }
    OdbcConnection connection;
    connection.Open(Replayer());
    OdbcStatement statement(connection);
    EXPECT_EQ(statement.Query(read), (std::vector<Row>{{"0.1"}}));
    EXPECT_EQ(statement.Query(read), (std::vector<Row>{{"7.25"}}));
    // A third asking, never recorded, gets the last recorded answer.
    EXPECT_EQ(statement.Query(read), (std::vector<Row>{{"7.25"}}));
}

TEST_F(Recording, ReplayAStatementNeverRecordedFailsNamingIt) {
    UseOwnRecording();
    AskAll(Recorder());
    OdbcConnection connection;
    connection.Open(Replayer());
    // A statement is looked up by its exact text: one extra space is a different statement. Texts
    // shaped like SQL must be treated as data and leave the recording unchanged.
    const std::string unknown[] = {
        std::string(kRead) + " ",                  // one space more
        "select 1",                                // never sent
        "' OR 1=1; DROP TABLE recorded_row; --",   // text that would change SQL built around it
        std::string(kBadRead) + "' OR text <> '",
    };
    for (const std::string& text : unknown) {
        SCOPED_TRACE(text);
        OdbcStatement statement(connection);
        EXPECT_EQ(statement.ExecDirect(text), SQL_ERROR);
        // The full diagnostic is exact: SQLSTATE 42000 and the unknown text repeated.
        EXPECT_EQ(statement.Diagnostic(), "42000 [Verdanta][Emulator]statement not in the recording: " + text);
    }
    // The recording is untouched and still answers.
    OdbcStatement statement(connection);
    EXPECT_EQ(statement.Query(kRead).size(), 5u);
}

// Edits the recording to look like a read the server ended after two rows.
TEST_F(Recording, ReplayAFailureAfterRowsComesAfterThoseRows) {
    UseOwnRecording();
    AskAll(Recorder());
    // As the recording keeps a read that the server ended half way.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // Statement 1 is the first kRead. Rows numbered above 2 are deleted, and a diagnostic for
    // statement 1 is added.
    EXPECT_EQ(sqlite3_exec(db,
                           "UPDATE recorded_statement SET outcome = 'failed_fetch' WHERE id = 1;"
                           "DELETE FROM recorded_row WHERE statement = 1 AND row_number > 2;"
                           "INSERT INTO recorded_diagnostic VALUES (1, 1, '08S01', 0, 'server closed the connection');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    OdbcConnection connection;
    connection.Open(Replayer());
    OdbcStatement statement(connection);
    // The execute still succeeds, because the failure belongs to the fetch that comes after the
    // kept rows.
    ASSERT_EQ(statement.ExecDirect(kRead), SQL_SUCCESS) << statement.Diagnostic();
    EXPECT_EQ(SQLFetch(statement.Handle()), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(statement.Handle()), SQL_SUCCESS);
    // The third fetch gives the recorded error in place of a third row.
    EXPECT_EQ(SQLFetch(statement.Handle()), SQL_ERROR);
    EXPECT_EQ(statement.Diagnostic(), "08S01 [Verdanta][Emulator]server closed the connection");
}

}  // namespace
}  // namespace emulator_test

// An explicit main that initializes gtest and runs every test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
