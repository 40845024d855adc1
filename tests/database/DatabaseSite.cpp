/*
 * Builds the emulator databases behind each data source once per test process and gives the tests
 * helpers over them. SetUp sets UTC, creates the emulator site and makes five database files,
 * keeping their paths in a shared map keyed by source name. It then adds login rows for the
 * Unicode and Secured sources and registers all five sources, giving a trace file line to Grid,
 * Plant and Unicode only. Database, TracePath, TakeTrace and Execute read that map and the site,
 * so they need SetUp to have run and TearDown not yet. Execute writes through SQLite directly and
 * then calls the site's Sync for the file.
 */
#include "DatabaseSite.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

namespace tessel::testing {

namespace {

// Maps source name to database file path and is shared by all DatabaseSite statics. It is built
// empty on first call and filled only in SetUp.
std::map<std::string, std::string>& Databases()
{
    static std::map<std::string, std::string> databases;
    return databases;
}

// Two tables with one layout: GRID holds the range rows and GRID_PRIOR the row the prior statement
// reads.
const char kGridSql[] = R"(
CREATE TABLE GRID (TIME TIMESTAMP, V DOUBLE, W DOUBLE, LABEL VARCHAR(32));
CREATE TABLE GRID_PRIOR (TIME TIMESTAMP, V DOUBLE, W DOUBLE, LABEL VARCHAR(32));
)";

// One column per SQL type. The first row fills every column and is picked by K_BIT = 1; the second
// row is all NULL and is picked by K_BIT IS NULL. K_LONG holds 9000 'x' characters.
const char kKindsSql[] = R"(
CREATE TABLE KINDS (
    K_BIT BIT, K_TINY TINYINT, K_SMALL SMALLINT, K_INT INTEGER, K_REAL REAL, K_DOUBLE DOUBLE,
    K_TIMESTAMP TIMESTAMP, K_DATE DATE, K_TEXT VARCHAR(40), K_NUMERIC NUMERIC(10,2), K_BIG BIGINT,
    K_BINARY VARBINARY(16), K_WIDE NVARCHAR(40), K_LONG VARCHAR(20000));
INSERT INTO KINDS VALUES (1, 200, -12345, 2000000001, 1.25, 2.5, '2014-03-05 14:07:09', '1969-07-20',
    'Growth', 12.5, 9007199254740993, X'00FF10', 'pH ' || char(128512) || ' ok',
    printf('%.*c', 9000, 'x'));
INSERT INTO KINDS VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
)";

}  // namespace

void DatabaseSite::SetUp()
{
    // Comes first, so every time the databases hold is read as UTC.
    UseUtcTimeZone();
    emulator_test::EmulatorSite& site = emulator_test::EmulatorSite::Create();
    Databases()[kGridSource] = site.MakeDatabase("grid.db", kGridSql);
    Databases()[kPlantSource] = site.MakeSmallDatabase("plant.db");
    Databases()[kSecuredSource] = site.MakeSmallDatabase("secured.db");
    Databases()[kKindsSource] = site.MakeDatabase("kinds.db", kKindsSql);
    Databases()[kUnicodeSource] =
        site.MakeDatabase("unicode.db", "CREATE TABLE TEXTS (NAME VARCHAR(40), V VARCHAR(20000));");
    // Unicode and Secured get rows in the emulator's user table before Register runs, so their
    // logins can be checked against them.
    Execute(kUnicodeSource, std::string("INSERT INTO EMULATOR_USERS (UID, PWD) VALUES ('") + kUnicodeUser + "', '" +
                                kUnicodePassword + "');");
    Execute(kSecuredSource, std::string("INSERT INTO EMULATOR_USERS (UID, PWD) VALUES ('reader', '") +
                                kSecuredPassword + "');");
    // Grid, Plant and Unicode share this trace file, which TakeTrace reads. Secured and Kinds are
    // given an empty line instead.
    const std::string traceLine = "TraceFile = " + TracePath() + "\n";
    site.Register({{kGridSource, Databases()[kGridSource], traceLine},
                   {kPlantSource, Databases()[kPlantSource], traceLine},
                   {kSecuredSource, Databases()[kSecuredSource], ""},
                   {kKindsSource, Databases()[kKindsSource], ""},
                   {kUnicodeSource, Databases()[kUnicodeSource], traceLine}});
}

void DatabaseSite::TearDown()
{
    emulator_test::EmulatorSite::Destroy();
}

const std::string& DatabaseSite::Database(const char* source)
{
    // at throws std::out_of_range for a source that SetUp did not record.
    return Databases().at(source);
}

std::string DatabaseSite::TracePath()
{
    return emulator_test::EmulatorSite::Get().Path("trace.sql");
}

std::string DatabaseSite::TakeTrace()
{
    // Emptied, not removed: open connections append to the file they opened.
    const std::string text = ReadFile(TracePath());
    WriteFile(TracePath(), "");
    return text;
}

void DatabaseSite::Execute(const char* source, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database(source).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it. The handle is closed before the
    // assertion, because a failed assertion returns from this function.
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << message;
    // Reached only when the SQL succeeded.
    emulator_test::EmulatorSite::Get().Sync(Database(source));
}

}  // namespace tessel::testing
