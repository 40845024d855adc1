// Replaying recordings that came from elsewhere: the emulator driver answers
// from a recording only what it holds whole, reads it without changing a
// byte, obeys none of its switches and runs none of its code, and refuses a
// file that disagrees with the recording's own tables.
#include "EmulatorSite.h"
#include "OdbcTestClient.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace emulator_test {
namespace {

// Both texts equal the text column of recorded_statement rows 1 and 2 in kRecordingSql byte for
// byte, so a change to either string needs the same change in the script.
const char* const kRead = "SELECT VALUE, NAME FROM SCHEMA.OAUSER.AG_C_DATA";
const char* const kBadRead = "SELECT NO_SUCH_COLUMN FROM SCHEMA.OAUSER.AG_C_DATA";

// A recording as the forwarding driver writes one: kRead answered with
// three rows, kBadRead with a failure.
const char* const kRecordingSql = R"sql(
PRAGMA journal_mode=WAL;
CREATE TABLE recording_session(id INTEGER PRIMARY KEY, started_utc TEXT, data_source TEXT, connection_string TEXT);
CREATE TABLE recorded_statement(id INTEGER PRIMARY KEY, session INTEGER, text TEXT NOT NULL,
    occurrence INTEGER NOT NULL, started_utc TEXT, duration_us INTEGER, row_count INTEGER, outcome TEXT);
CREATE INDEX recorded_statement_text ON recorded_statement(text, occurrence);
CREATE TABLE recorded_column(statement INTEGER, position INTEGER, name TEXT, sql_type INTEGER,
    column_size INTEGER, decimal_digits INTEGER, nullable INTEGER, PRIMARY KEY(statement, position));
CREATE TABLE recorded_diagnostic(statement INTEGER, record INTEGER, sqlstate TEXT, native_error INTEGER,
    message TEXT, PRIMARY KEY(statement, record));
CREATE TABLE recorded_row(statement INTEGER, row_number INTEGER, c1, c2, c3, c4);
CREATE INDEX recorded_row_statement ON recorded_row(statement, row_number);
INSERT INTO recording_session VALUES (1, '2024-03-01T08:00:00Z', 'Plant', 'Servername=site;Port=5432');
INSERT INTO recorded_statement VALUES
    (1, 1, 'SELECT VALUE, NAME FROM SCHEMA.OAUSER.AG_C_DATA', 1, '2024-03-01T08:00:00Z', 10, 3, 'rows'),
    (2, 1, 'SELECT NO_SUCH_COLUMN FROM SCHEMA.OAUSER.AG_C_DATA', 1, '2024-03-01T08:00:01Z', 10, -1, 'failed');
INSERT INTO recorded_column VALUES (1, 1, 'value', 12, 40, 0, 1), (1, 2, 'name', 12, 40, 0, 1);
INSERT INTO recorded_row VALUES (1, 1, '5', 'Größe', NULL, NULL), (1, 2, '6', 'b', NULL, NULL),
    (1, 3, '7', NULL, NULL, NULL);
INSERT INTO recorded_diagnostic VALUES (2, 1, '42S22', 7, 'column no_such_column does not exist');
)sql";

// Mirrors recorded_row for statement 1: only c1 and c2 appear, because recorded_column lists
// positions 1 and 2 alone, and the NULL c2 of row 3 becomes std::nullopt.
const std::vector<Row> kRecordedRows = {{"5", "Größe"}, {"6", "b"}, {"7", std::nullopt}};

// Reads in binary mode so that before-and-after comparisons catch any changed byte, WAL header
// bytes included.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a whole script, since sqlite3_exec executes every statement separated by semicolons; that
// is what lets MakeRecording append a change after the base script. The ASSERT returns from this
// helper only, not from the calling test.
void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// One EmulatorSite serves every test of the suite; each test makes its own recording files inside
// it.
class ReplayTrust : public ::testing::Test {
protected:
    // The "Replayed" data source is appended to odbc.ini in append mode, keeping what Register
    // wrote, so Replayer can name it by DSN.
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        site.Register({});
        std::ofstream(site.Path("odbc.ini"), std::ios::app) << "[Replayed]\nDriver = Verdanta Emulator\n";
    }
    // Runs once after the last test of the suite.
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }

    // A well-formed recording of the test's own, changed by `sql`.
    std::string MakeRecording(const std::string& sql = std::string()) {
        // The test name plus a counter keeps files apart, e.g. the third case of the cut-short
        // test gets "AnAnswerCutShortOrMalformedIsRefused-3.recording", so changes from one case
        // never reach the next.
        const std::string path = EmulatorSite::Get().Path(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(++made_) + ".recording");
        // The change runs after the base script in the same call, so it sees and alters the tables
        // just created.
        Exec(path, kRecordingSql + sql);
        return path;
    }
    // Braces around the path follow ODBC connection-string syntax and let the path hold ';' or '='
    // without ending the attribute.
    static std::string Replayer(const std::string& path) { return "DSN=Replayed;ReplayFrom={" + path + "}"; }

    // Counts recordings made by the current test; a fresh fixture per test restarts it, and the
    // test name keeps the paths distinct.
    int made_ = 0;
};

TEST_F(ReplayTrust, AnswersAsRecordedAndLeavesTheFileAsItWas) {
    const std::string path = MakeRecording();
    const std::string before = ReadFile(path);
    {
        // The inner scope closes the statements and the connection before the file is read again,
        // so a write made at disconnect would also show.
        OdbcConnection connection;
        connection.Open(Replayer(path));
        OdbcStatement statement(connection);
        EXPECT_EQ(statement.Query(kRead), kRecordedRows);
        OdbcStatement failing(connection);
        EXPECT_EQ(failing.ExecDirect(kBadRead), SQL_ERROR);
        // The expected text is the SQLSTATE and message of recorded_diagnostic row (2, 1), with
        // the driver's prefix between them.
        EXPECT_EQ(failing.Diagnostic(), "42S22 [Verdanta][Emulator]column no_such_column does not exist");
    }
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(ReplayTrust, ObeysNoneOfTheRecordingsSwitches) {
    // Switches that would fail, delay or drop every statement of a database
    // the emulator serves; a recording is no such database.
    const std::string path = MakeRecording(R"sql(
        CREATE TABLE EMULATOR_FAULTS(KIND TEXT, SQLSTATE TEXT, MESSAGE TEXT, DELAY_MS INTEGER, MATCH TEXT);
        INSERT INTO EMULATOR_FAULTS VALUES ('delay_statement', NULL, NULL, 3600000, NULL),
            ('fail_statement', '40001', 'armed in the recording', NULL, NULL),
            ('fail_fetch', NULL, NULL, NULL, NULL), ('drop_connection', NULL, NULL, NULL, NULL),
            ('no_total', NULL, NULL, NULL, NULL), ('decimal_values', NULL, NULL, NULL, NULL),
            ('refuse_attribute', NULL, NULL, NULL, NULL), ('refuse_connect', NULL, NULL, NULL, NULL);
    )sql");
    // Taken after the switch rows are in place, so any replay that consumed or rewrote one would
    // change these bytes.
    const std::string before = ReadFile(path);
    {
        OdbcConnection connection;
        connection.Open(Replayer(path));
        OdbcStatement statement(connection);
        // Obeyed, the delay would end in a time-out after a second.
        ASSERT_EQ(SQLSetStmtAttr(statement.Handle(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0),
                  SQL_SUCCESS)
            << statement.Diagnostic();
        // Running the same text twice on one handle shows that no switch takes hold on a later
        // execution either, and that the same recorded answer is given again.
        EXPECT_EQ(statement.Query(kRead), kRecordedRows);
        EXPECT_EQ(statement.Query(kRead), kRecordedRows);
    }
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(ReplayTrust, AnAnswerCutShortOrMalformedIsRefused) {
    // change is SQL appended to the recording, text the statement then run, says a fragment the
    // diagnostic must contain.
    struct Case {
        const char* change;
        const char* text;
        const char* says;
    };
    // Worked case: deleting row 3 leaves 2 rows while row_count still says 3, hence "holds 2 of
    // its 3 rows"; renumbering row 3 to 4 keeps three rows but leaves a gap; 'ROWS' shows the
    // outcome is matched case by case; five columns exceed the row table's c1 to c4; '42' is
    // shorter than a five-character SQLSTATE.
    const Case cases[] = {
        {"UPDATE recorded_statement SET outcome = NULL WHERE id = 1", kRead, "the recording was cut short"},
        {"UPDATE recorded_statement SET outcome = NULL, row_count = NULL WHERE id = 2", kBadRead,
         "the recording was cut short"},
        {"DELETE FROM recorded_row WHERE row_number = 3", kRead, "cut short: answer 1 holds 2 of its 3 rows"},
        {"UPDATE recorded_row SET row_number = 4 WHERE row_number = 3", kRead, "cut short"},
        {"UPDATE recorded_statement SET outcome = 'partial' WHERE id = 1", kRead, "unknown outcome 'partial'"},
        {"UPDATE recorded_statement SET outcome = 'ROWS' WHERE id = 1", kRead, "unknown outcome 'ROWS'"},
        {"UPDATE recorded_column SET position = 5 WHERE position = 2", kRead,
         "a column at position 5 where position 2 belongs"},
        {"INSERT INTO recorded_column VALUES (1, 0, 'zero', 12, 1, 0, 1)", kRead, "position 0"},
        {"INSERT INTO recorded_column VALUES (1, 3, 'c', 12, 1, 0, 1), (1, 4, 'd', 12, 1, 0, 1),"
         " (1, 5, 'e', 12, 1, 0, 1)",
         kRead, "has 5 columns where the row table holds 4"},
        {"UPDATE recorded_diagnostic SET sqlstate = NULL", kBadRead, "a failure without a valid SQLSTATE"},
        {"UPDATE recorded_diagnostic SET sqlstate = '42'", kBadRead, "a failure without a valid SQLSTATE"},
    };
    // Connecting succeeds in every case; only executing the damaged answer is refused, as a
    // general HY000 error rather than a recorded SQLSTATE.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string path = MakeRecording(std::string(c.change) + ";");
        OdbcConnection connection;
        connection.Open(Replayer(path));
        OdbcStatement statement(connection);
        EXPECT_EQ(statement.ExecDirect(c.text), SQL_ERROR);
        const std::string diagnostic = statement.Diagnostic();
        // Six characters cover the SQLSTATE and the space that follows it.
        EXPECT_EQ(diagnostic.substr(0, 6), "HY000 ") << diagnostic;
        EXPECT_NE(diagnostic.find(c.says), std::string::npos) << diagnostic;
    }
}

TEST_F(ReplayTrust, AFileThatIsNoRecordingIsRefusedUntouched) {
    struct Case {
        const char* change;
        const char* says;
    };
    // Each change would make reading do more than read: a view whose recursive query never ends,
    // triggers that would rewrite rows, a generated column, or tables whose shape or names differ
    // from the recording's own.
    const Case cases[] = {
        {"DROP TABLE recorded_row; CREATE VIEW recorded_row(statement, row_number, c1, c2) AS "
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT 1, n, 'x', 'y' FROM r",
         "holds a view named recorded_row"},
        {"CREATE TABLE EMULATOR_FAULTS(KIND TEXT, SQLSTATE TEXT, MESSAGE TEXT, DELAY_MS INTEGER, MATCH TEXT);"
         "INSERT INTO EMULATOR_FAULTS VALUES ('fail_statement', NULL, NULL, NULL, NULL);"
         "CREATE TRIGGER rewrite AFTER DELETE ON EMULATOR_FAULTS BEGIN UPDATE recorded_row SET c1 = '666'; END",
         "holds a trigger named rewrite"},
        {"CREATE TRIGGER on_read AFTER INSERT ON recording_session BEGIN DELETE FROM recorded_row; END",
         "holds a trigger named on_read"},
        {"ALTER TABLE recorded_row ADD COLUMN c5 AS (c1 || c2)", "a hidden or generated column c5"},
        {"ALTER TABLE recorded_column DROP COLUMN nullable", "recorded_column has 6 columns, not 7"},
        {"ALTER TABLE recorded_statement RENAME COLUMN outcome TO result",
         "recorded_statement has column result where outcome belongs"},
        {"ALTER TABLE recorded_row RENAME COLUMN c2 TO c9", "recorded_row has column c9 where c2 belongs"},
        {"DROP TABLE recorded_diagnostic", "it has no table recorded_diagnostic"},
    };
    // These files are refused at connect, before any statement, and each must still match its
    // bytes from before the attempt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string path = MakeRecording(std::string(c.change) + ";");
        const std::string before = ReadFile(path);
        OdbcConnection connection;
        EXPECT_EQ(connection.Connect(Replayer(path)), SQL_ERROR);
        const std::string diagnostic = connection.Diagnostic();
        EXPECT_EQ(diagnostic.substr(0, 6), "HY000 ") << diagnostic;
        EXPECT_NE(diagnostic.find("is not a recording: "), std::string::npos) << diagnostic;
        EXPECT_NE(diagnostic.find(c.says), std::string::npos) << diagnostic;
        EXPECT_EQ(ReadFile(path), before);
    }
    // Files that are no database of SQLite's, or another database.
    const std::string text = EmulatorSite::Get().Path("notes.recording");
    // A plain text file, which SQLite cannot open as a database at all.
    std::ofstream(text) << "not a recording at all, just some notes that are long enough to be a header........\n";
    // A database made for the site to serve, which the driver must not take for a recording.
    const std::string plant = EmulatorSite::Get().MakeDatabase("plant.db");
    for (const std::string& path : {text, plant}) {
        SCOPED_TRACE(path);
        const std::string before = ReadFile(path);
        OdbcConnection connection;
        EXPECT_EQ(connection.Connect(Replayer(path)), SQL_ERROR);
        EXPECT_NE(connection.Diagnostic().find("is not a recording: "), std::string::npos) << connection.Diagnostic();
        EXPECT_EQ(ReadFile(path), before);
    }
}

TEST_F(ReplayTrust, AColumnNameBeyondAnyLengthIsReportedAtTheLargestLength) {
    // SQLite's printf repeats the %c character to the given precision, so the second column's name
    // is three million 'n' characters long.
    const std::string path = MakeRecording("UPDATE recorded_column SET name = printf('%.*c', 3000000, 'n') "
                                           "WHERE position = 2;");
    OdbcConnection connection;
    connection.Open(Replayer(path));
    OdbcStatement statement(connection);
    ASSERT_EQ(statement.ExecDirect(kRead), SQL_SUCCESS) << statement.Diagnostic();
    // 64 bytes take 63 characters and the terminating NUL, so truncation must yield
    // SQL_SUCCESS_WITH_INFO.
    SQLCHAR name[64] = {};
    SQLSMALLINT length = -1, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    EXPECT_EQ(SQLDescribeCol(statement.Handle(), 2, name, sizeof name, &length, &type, &size, &digits, &nullable),
              SQL_SUCCESS_WITH_INFO);
    // The true length does not fit a SQLSMALLINT, so the largest value it holds, 32767, is
    // expected.
    EXPECT_EQ(length, 32767);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), std::string(63, 'n'));
    // Reset so that the next check proves SQLColAttribute itself wrote the length.
    length = -1;
    EXPECT_EQ(SQLColAttribute(statement.Handle(), 2, SQL_DESC_NAME, name, sizeof name, &length, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 32767);
}

// A folder seen through a read-only mount: no -shm can be made beside the
// recording, as in a folder of another user's.
class ReadOnlyView {
public:
    // Linux ignores MS_RDONLY on the first bind, so the view is bound first and then remounted
    // read-only. If the bind fails nothing is mounted; if only the remount fails the view stays
    // mounted but Ready() is false and the test skips.
    ReadOnlyView(const std::string& folder, const std::string& view) : view_(view) {
        std::filesystem::create_directory(view_);
        if (::mount(folder.c_str(), view_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
        mounted_ = true;
        ready_ = ::mount(nullptr, view_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Unmounts only what the constructor mounted, even when the read-only remount failed.
    ~ReadOnlyView() {
        if (mounted_) ::umount(view_.c_str());
    }
    // Copying is barred so that each mount is unmounted exactly once.
    ReadOnlyView(const ReadOnlyView&) = delete;
    ReadOnlyView& operator=(const ReadOnlyView&) = delete;
    bool Ready() const { return ready_; }

private:
    std::string view_;
    bool mounted_ = false;
    bool ready_ = false;
};

TEST_F(ReplayTrust, ARecordingInAFolderThatCannotBeWrittenReplays) {
    const std::string folder = EmulatorSite::Get().Path("shelf");
    std::filesystem::create_directory(folder);
    // kRecordingSql sets WAL mode, which normally wants a -shm file beside the database; the
    // folder seen read-only allows none.
    const std::string source = MakeRecording();
    std::filesystem::rename(source, folder + "/site.recording");
    const ReadOnlyView view(folder, EmulatorSite::Get().Path("shelf-read-only"));
    if (!view.Ready()) GTEST_SKIP() << "a read-only mount needs the right to mount";
    OdbcConnection connection;
    // The recording is opened through the read-only view, not through the writable folder.
    connection.Open(Replayer(EmulatorSite::Get().Path("shelf-read-only/site.recording")));
    OdbcStatement statement(connection);
    EXPECT_EQ(statement.Query(kRead), kRecordedRows);
}

}  // namespace
}  // namespace emulator_test
