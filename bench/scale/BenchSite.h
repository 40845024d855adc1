// The world one benchmark run works in: a temporary folder that holds the
// database files, the odbcinst.ini/odbc.ini pair that unixODBC is pointed at,
// and the adapter's data folder with one configuration per data source
// (connection log at level 3). Local time is Europe/Berlin, so stored times
// are wall-clock texts of a zone with daylight saving.
//
// Each source gets two data source names: `name`, and `name`Trace, which
// records every statement the driver receives, for the bare loops to replay.
// With VERDANTA_BENCH_POSTGRES naming the socket folder of a running server
// (scripts/postgres start FOLDER) every database is copied into a schema of
// its own there and reached through the forwarding driver and PostgreSQL's
// ODBC driver instead.
//
// All sources are added before the first connection: the driver manager
// reads odbc.ini once.
#pragma once

#include <string>
#include <vector>

namespace scale_bench {

class BenchSite {
public:
    BenchSite();
    ~BenchSite();
    BenchSite(const BenchSite&) = delete;
    BenchSite& operator=(const BenchSite&) = delete;

    const std::string& Folder() const { return folder_; }
    bool OnPostgres() const { return !postgres_.empty(); }
    std::string BackEnd() const { return OnPostgres() ? "PostgreSQL" : "SQLite"; }

    // Registers the database file as data source `name` with its configuration.
    void AddSource(const std::string& name, const std::string& databasePath);

    // The statements the traced source `name` received since the last call.
    std::vector<std::string> TakeTrace(const std::string& name);

private:
    std::string TracePath(const std::string& name) const;

    std::string folder_;
    std::string postgres_;
    std::vector<std::string> schemas_;
};

}  // namespace scale_bench
