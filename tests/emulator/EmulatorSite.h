// The test site of one test process: a temporary folder holding database
// files and the odbcinst.ini/odbc.ini that point unixODBC at the emulator
// driver under test. The environment (ODBCSYSINI, ODBCINI) is set before the
// first connect.
//
// The back end is the site's parameter. By default every data source is the
// emulator's SQLite driver over its file. With VERDANTA_TEST_POSTGRES naming
// the socket folder of a running server (as scripts/postgres makes it), each
// file is copied into a schema of its own
// on that server and the data source reaches it through the forwarding
// driver and PostgreSQL's ODBC driver; Sync copies a file again after a test
// changed it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Skips a test that needs what only the emulator has (its fault switches,
// its accounts, its column types) when the site runs on PostgreSQL.
#define EMULATOR_ONLY_TEST(reason) \
    if (emulator_test::EmulatorSite::Get().OnPostgres()) GTEST_SKIP() << "emulator only: " << reason

namespace emulator_test {

struct DataSource {
    std::string name;
    std::string database;
    std::string extraLines;  // further "Key = value" lines of the DSN entry
};

class EmulatorSite {
public:
    // Makes the folder; call once per process, before any connect.
    static EmulatorSite& Create();
    static EmulatorSite& Get();
    static void Destroy();

    // Writes the ini files for these data sources and sets the environment.
    void Register(const std::vector<DataSource>& sources) const;

    const std::string& Folder() const { return folder_; }
    bool OnPostgres() const { return !postgresFolder_.empty(); }
    // Brings the server's copies of a database file up to date (PostgreSQL
    // back end only; the emulator reads the file itself).
    void Sync(const std::string& database) const;
    // libpq connection string of the server (PostgreSQL back end only).
    std::string PostgresConnection() const;
    // The schema that holds the copy of a data source's file.
    std::string PostgresSchema(const std::string& source) const;
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // A database file with the emulator schema and the small test dataset.
    std::string MakeSmallDatabase(const std::string& fileName) const;
    // A database file with only the emulator schema (plus optional SQL).
    std::string MakeDatabase(const std::string& fileName, const std::string& sql = std::string()) const;

    ~EmulatorSite();

private:
    EmulatorSite();
    std::string folder_;
    std::string postgresFolder_;
    mutable std::multimap<std::string, std::string> schemas_;  // database file -> schemas of its copies
};

std::string DriverPath();
std::string ForwardDriverPath();
std::string FixturePath(const std::string& name);

}  // namespace emulator_test
