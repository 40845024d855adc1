/*
 * Sets up the emulator site once per process, with one database per data source and all of them
 * tracing into a single shared file. Execute runs SQL straight into a source's database through
 * SQLite, then calls the site's Sync with that path. TakeTrace returns the trace and empties it,
 * and WriteConfiguration writes the configuration XML that a connection opens by name. Execute and
 * TakeTrace rely on the site and the database map that SetUp fills, so they work only after SetUp.
 */
#include "BrowseSite.h"

#include <sqlite3.h>

#include <fstream>
#include <map>

#include "EmulatorSite.h"
#include "support/TestFolder.h"

namespace tessel::testing {

namespace {

const char* const kSchemaSources[] = {"Manifest", "Configured", "Empty", "Quote", "Faults", "Scratch", "Texts",
                                     kUnicodeSource};

// Maps each source name to its database path. Execute looks sources up with at(), which throws
// std::out_of_range for a name that SetUp never registered.
std::map<std::string, std::string>& Databases()
{
    static std::map<std::string, std::string> databases;
    return databases;
}

}  // namespace

void BrowseSite::SetUp()
{
    emulator_test::EmulatorSite& site = emulator_test::EmulatorSite::Create();
    std::vector<emulator_test::DataSource> sources;
    // Every source gets the same TraceFile line, so all statements land in the one trace.sql that
    // TakeTrace reads.
    const std::string trace = "TraceFile = " + site.Path("trace.sql") + "\n";
    for (const char* source : kSchemaSources) {
        Databases()[source] = site.MakeDatabase(std::string(source) + ".db");
        sources.push_back({source, Databases()[source], trace});
    }
    Databases()["Plant"] = site.MakeSmallDatabase("Plant.db");
    sources.push_back({"Plant", Databases()["Plant"], trace});
    site.Register(sources);
}

void BrowseSite::TearDown()
{
    emulator_test::EmulatorSite::Destroy();
}

void BrowseSite::Execute(const std::string& source, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Databases().at(source).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << message;
    emulator_test::EmulatorSite::Get().Sync(Databases().at(source));
}

std::string BrowseSite::TakeTrace()
{
    const std::string path = emulator_test::EmulatorSite::Get().Path("trace.sql");
    const std::string text = ReadFile(path);
    WriteFile(path, "");  // emptied: open connections keep appending to it
    return text;
}

void WriteConfiguration(const std::filesystem::path& dataFolder, const std::string& name, const std::string& dsn,
                        const std::string& innerXml)
{
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / ("Verdanta_" + name + "Configuration.xml"))
        << "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"DSN\" value=\"" << dsn
        << "\" />\n    <setting key=\"QueryTimeout\" value=\"10\" />\n"
        << innerXml << "</settings>\n";
}

}  // namespace tessel::testing
