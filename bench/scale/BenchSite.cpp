/*
 * Builds and tears down the temporary world of one benchmark run. The constructor makes a unique
 * folder, sets the time zone and the variables that steer unixODBC and the adapter into it,
 * registers both drivers and starts an empty odbc.ini. It also reads the PostgreSQL setting.
 * AddSource then appends two data-source sections per source and one configuration per name, and
 * copies the database into a schema when a server is set. The destructor drops those schemas and
 * deletes the folder. TakeTrace hands back the recorded statements and empties the trace.
 */
#include "BenchSite.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "dataset/PostgresDataset.h"

namespace scale_bench {

namespace fs = std::filesystem;

namespace {

// The file name embeds the data source name; "SalesTrace" gives
// Verdanta_SalesTraceConfiguration.xml.
void WriteConfiguration(const fs::path& folder, const std::string& name, const std::string& dsn)
{
    std::ofstream(folder / ("Verdanta_" + name + "Configuration.xml"))
        << "<?xml version=\"1.0\" ?>\n<settings>\n"
        << "    <setting key=\"DSN\" value=\"" << dsn << "\" />\n"
        // A month of one-second rows keeps a busy server longer than the
        // default time-out.
        << "    <setting key=\"QueryTimeout\" value=\"3600\" />\n"
        << "    <setting key=\"LogLevel\" value=\"3\" />\n</settings>\n";
}

}  // namespace

BenchSite::BenchSite()
{
    // mkdtemp replaces the six X's in place, so the string's own buffer is passed and then holds
    // the created folder's path.
    std::string pattern = (fs::temp_directory_path() / "tessel-scalebench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    // tzset follows setenv so that later local-time conversions in this process use the new zone.
    folder_ = pattern;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    ::setenv("PROGRAMDATA", folder_.c_str(), 1);
    ::setenv("ODBCSYSINI", folder_.c_str(), 1);
    ::setenv("ODBCINI", (folder_ + "/odbc.ini").c_str(), 1);
    // The adapter's data folder under PROGRAMDATA, where WriteConfiguration puts its files.
    fs::create_directories(folder_ + "/Kovane/Tessel");
    // The driver library paths come from build-time macros.
    std::ofstream(folder_ + "/odbcinst.ini") << "[Verdanta Emulator]\nDriver = " << VERDANTA_EMULATOR_DRIVER
                                             << "\n[Verdanta Forward]\nDriver = " << VERDANTA_FORWARD_DRIVER << "\n";
    // Opening and closing the stream leaves odbc.ini empty, so AddSource can append sections to
    // it.
    std::ofstream(folder_ + "/odbc.ini").flush();
    // An unset or empty variable leaves postgres_ empty, so OnPostgres stays false and database
    // files are used directly.
    const char* server = std::getenv("VERDANTA_BENCH_POSTGRES");
    if (server != nullptr && *server != '\0') {
        postgres_ = server;
    }
}

BenchSite::~BenchSite()
{
    // Only schemas whose transfer completed are listed. Failures are swallowed so the destructor
    // does not throw.
    for (const std::string& schema : schemas_) {
        try {
            verdanta_emulator::DropPostgresSchema({"host=" + postgres_ + " port=5432 dbname=verdanta", schema});
        } catch (const std::exception&) {
            // A server already gone leaves its schemas with it.
        }
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

// For example, "Sales" gives schema scale_sales and the sections [Sales] and [SalesTrace].
void BenchSite::AddSource(const std::string& name, const std::string& databasePath)
{
    // PostgreSQL folds the unquoted name in search_path to lower case.
    std::string schema = "scale_" + name;
    for (char& c : schema) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::ofstream ini(folder_ + "/odbc.ini", std::ios::app);
    // Both passes write the same backend lines; only the second adds TraceFile.
    for (const bool traced : {false, true}) {
        const std::string dsn = traced ? name + "Trace" : name;
        ini << "[" << dsn << "]\n";
        if (OnPostgres()) {
            ini << "Driver = Verdanta Forward\nBackend = PostgreSQL\nBackendDriver = " << POSTGRES_ODBC_DRIVER
                << "\nBackendOptions = Servername=" << postgres_
                << ";Port=5432;Database=verdanta;ConnSettings={SET search_path TO " << schema << "}\n";
        } else {
            ini << "Driver = Verdanta Emulator\nDatabase = " << databasePath << "\n";
        }
        if (traced) {
            ini << "TraceFile = " << TracePath(name) << "\n";
        }
        WriteConfiguration(fs::path(folder_) / "Kovane" / "Tessel", dsn, dsn);
    }
    // A source's transfer runs once, after both sections are written, and its schema is recorded
    // only if the transfer returns.
    if (OnPostgres()) {
        verdanta_emulator::TransferToPostgres(databasePath,
                                              {"host=" + postgres_ + " port=5432 dbname=verdanta", schema});
        schemas_.push_back(schema);
    }
}

// Each line becomes one statement, so a statement spread over several lines comes back as several
// entries.
std::vector<std::string> BenchSite::TakeTrace(const std::string& name)
{
    std::vector<std::string> statements;
    {
        std::ifstream trace(TracePath(name));
        for (std::string line; std::getline(trace, line);) {
            statements.push_back(line);
        }
    }
    // The reader is closed before truncation, so the next call returns only statements recorded
    // after this one.
    std::ofstream(TracePath(name), std::ios::trunc).flush();
    return statements;
}

std::string BenchSite::TracePath(const std::string& name) const { return folder_ + "/" + name + ".trace.sql"; }

}  // namespace scale_bench
