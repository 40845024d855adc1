// A 24-hour historical read at one-second spacing (86,400 grid points) of 20
// tags, through the exports against the emulator, beside a bare ODBC loop
// running the same statements on the same database (bound column arrays of
// 1,024 rows, no grid, no conversion) and beside a pyodbc script that runs
// them and lays the rows onto the grid in Python.
//
// Two requests: 20 double tags of one offset group (one statement pair), and
// 20 tags spread over two continuous groups and the discrete group. The
// adapter reads with its connection log at level 3 and at level 4 (the
// benchmark argument; connection History3 or History4); the ratios to the
// bare loop close the output.
//
// With VERDANTA_BENCH_POSTGRES naming the socket folder of a running server
// (scripts/postgres start FOLDER), the same rows live on PostgreSQL and every
// benchmark goes through the forwarding driver and PostgreSQL's ODBC driver;
// two more then compare, on the server, the rewritten range statement of the
// one-group request with a plain scan of the same rows.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/RatioReporter.h"
#include "dataset/DatasetLoader.h"
#include "dataset/PostgresDataset.h"
#include "driver/DialectRewriter.h"
#include "tessel2.h"

#include <libpq-fe.h>

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 86400;
constexpr std::int64_t kStart = 1700000000;  // 2023-11-14 22:13:20 UTC

std::string DataSql()
{
    const std::string start = std::to_string(kStart);
    std::string sql;
    // Path U: C0..C19 in one offset group. Path V: C0..C9 in G1, C10..C14 in
    // G2, D0..D4 discrete, batches every hour.
    sql += "INSERT INTO AG_MANIFEST (AG_PATH) VALUES ('U'), ('V');\n";
    sql += "WITH RECURSIVE p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 19) "
           "INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) "
           "SELECT 'U', 'C' || j, 'double', 'C', 'G1' FROM p;\n";
    sql += "WITH RECURSIVE p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 14) "
           "INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) "
           "SELECT 'V', 'C' || j, 'double', 'C', CASE WHEN j < 10 THEN 'G1' ELSE 'G2' END FROM p;\n";
    sql += "WITH RECURSIVE p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 4) "
           "INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) "
           "SELECT 'V', 'D' || j, 'double', 'D', NULL FROM p;\n";
    sql += "INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) "
           "VALUES ('V', 'Parameter Set Date', 'date', 'D', NULL);\n";
    sql += "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPoints) +
           "), p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 19) "
           "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) "
           "SELECT 'U', 'C' || j, datetime(" + start + " + i, 'unixepoch'), i + j / 100.0 FROM n, p;\n";
    sql += "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPoints) +
           "), p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 14) "
           "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) "
           "SELECT 'V', 'C' || j, datetime(" + start + " + i, 'unixepoch'), i - j FROM n, p;\n";
    sql += "WITH RECURSIVE b(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM b WHERE k < 24) "
           "INSERT INTO AG_PS_PROPERTIES (AG_PATH, PS_NAME, PS_DATE) "
           "SELECT 'V', 'B' || k, datetime(" + start + " + k * 3600, 'unixepoch') FROM b;\n";
    sql += "INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, TEXT_VALUE) "
           "SELECT AG_PATH, 'Parameter Set Date', PS_NAME, PS_DATE, PS_DATE, PS_DATE FROM AG_PS_PROPERTIES;\n";
    sql += "WITH RECURSIVE p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 4) "
           "INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, NUMBER_VALUE) "
           "SELECT AG_PATH, 'D' || j, PS_NAME, PS_DATE, j * 10 + CAST(substr(PS_NAME, 2) AS INTEGER) "
           "FROM AG_PS_PROPERTIES, p;\n";
    return sql;
}

// The database, its data source (with a statement trace), the data folder and
// the adapter loaded as a host loads it.
class Site {
public:
    Site()
    {
        std::string pattern = (fs::temp_directory_path() / "tessel-histbench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        ::setenv("PROGRAMDATA", folder_.c_str(), 1);
        database_ = folder_ + "/history.db";
        verdanta_emulator::LoadDatasetText(database_, DataSql());
        std::ofstream(folder_ + "/odbcinst.ini") << "[Verdanta Emulator]\nDriver = " << VERDANTA_EMULATOR_DRIVER
                                                 << "\n[Verdanta Forward]\nDriver = " << VERDANTA_FORWARD_DRIVER << "\n";
        const char* server = std::getenv("VERDANTA_BENCH_POSTGRES");
        if (server != nullptr && *server != '\0') {
            postgres_ = std::string("host=") + server + " port=5432 dbname=verdanta";
            verdanta_emulator::TransferToPostgres(database_, {postgres_, "histbench"});
            std::ofstream(folder_ + "/odbc.ini")
                << "[History]\nDriver = Verdanta Forward\nBackend = PostgreSQL\nBackendDriver = " << POSTGRES_ODBC_DRIVER
                << "\nBackendOptions = Servername=" << server
                << ";Port=5432;Database=verdanta;ConnSettings={SET search_path TO histbench}\nTraceFile = "
                << TracePath() << "\n";
        } else {
            std::ofstream(folder_ + "/odbc.ini") << "[History]\nDriver = Verdanta Emulator\nDatabase = " << database_
                                                 << "\nTraceFile = " << TracePath() << "\n";
        }
        ::setenv("ODBCSYSINI", folder_.c_str(), 1);
        ::setenv("ODBCINI", (folder_ + "/odbc.ini").c_str(), 1);
        fs::create_directories(folder_ + "/Kovane/Tessel");
        std::ofstream(folder_ + "/Kovane/Tessel/Verdanta_HistoryConfiguration.xml")
            << "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"DSN\" value=\"History\" />\n"
               // A day of one-second rows keeps a busy server longer than
               // the default time-out.
               "    <setting key=\"QueryTimeout\" value=\"600\" />\n</settings>\n";
        for (const char* level : {"3", "4"}) {
            std::ofstream(folder_ + "/Kovane/Tessel/Verdanta_History" + level + "Configuration.xml")
                << "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"DSN\" value=\"History\" />\n"
                << "    <setting key=\"QueryTimeout\" value=\"600\" />\n"
                << "    <setting key=\"LogLevel\" value=\"" << level << "\" />\n</settings>\n";
        }
        // The log volume of a read at each level: a limit no read reaches,
        // so nothing rotates away while it is measured.
        for (const char* level : {"1", "3", "4"}) {
            std::ofstream(folder_ + "/Kovane/Tessel/Verdanta_LogVolume" + level + "Configuration.xml")
                << "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"DSN\" value=\"History\" />\n"
                << "    <setting key=\"QueryTimeout\" value=\"600\" />\n"
                << "    <setting key=\"LogLevel\" value=\"" << level << "\" />\n"
                << "    <setting key=\"LogFileSize\" value=\"2147483647\" />\n</settings>\n";
        }
        library_ = ::dlopen(TESSEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            std::abort();
        }
    }
    ~Site()
    {
        ::dlclose(library_);
        fs::remove_all(folder_);
        if (!postgres_.empty()) {
            verdanta_emulator::DropPostgresSchema({postgres_, "histbench"});
        }
    }

    // libpq connection string of the server, or empty text on the emulator.
    const std::string& Postgres() const { return postgres_; }

    template <class F>
    F* Get(const char* name) const
    {
        return reinterpret_cast<F*>(::dlsym(library_, name));
    }

    std::string TracePath() const { return folder_ + "/trace.sql"; }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::string database_;
    std::string postgres_;
    void* library_ = nullptr;
};

Site& TheSite()
{
    static Site site;
    return site;
}

#define EXPORT(name) TheSite().Get<decltype(name)>(#name)

std::string NameOf(uint32_t handle, decltype(&tessel2_nodeGetName) getter)
{
    tessel2_string string = 0;
    getter(handle, &string);
    uint32_t size = 0;
    EXPORT(tessel2_stringCopy)(string, nullptr, &size);
    std::string text(size, '\0');
    EXPORT(tessel2_stringCopy)(string, text.data(), &size);
    EXPORT(tessel2_stringFree)(string);
    return text;
}

// The tags of node `path` whose names are listed, in that order.
std::vector<tessel2_tag> Tags(tessel2_connection connection, const std::string& path,
                              const std::vector<std::string>& names)
{
    std::map<std::string, tessel2_tag> byName;
    uint32_t nodes = 0;
    EXPORT(tessel2_connectionGetNumNodes)(connection, &nodes);
    for (uint32_t n = 0; n < nodes; ++n) {
        tessel2_node node = 0;
        EXPORT(tessel2_connectionGetNode)(connection, n, &node);
        if (NameOf(node, EXPORT(tessel2_nodeGetName)) != path) {
            continue;
        }
        uint32_t count = 0;
        EXPORT(tessel2_nodeGetNumTags)(node, &count);
        for (uint32_t t = 0; t < count; ++t) {
            tessel2_tag tag = 0;
            EXPORT(tessel2_nodeGetTag)(node, t, &tag);
            byName[NameOf(tag, EXPORT(tessel2_tagGetName))] = tag;
        }
    }
    std::vector<tessel2_tag> tags;
    for (const std::string& name : names) {
        tags.push_back(byName.at(name));
    }
    return tags;
}

struct Request {
    const char* label;
    const char* path;
    std::vector<std::string> names;
};

const Request kRequests[] = {
    {"one_group", "U", {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9",
                        "C10", "C11", "C12", "C13", "C14", "C15", "C16", "C17", "C18", "C19"}},
    {"spread", "V", {"C0", "C10", "D0", "C1", "C11", "D1", "C2", "C12", "D2", "C3", "C13", "D3",
                     "C4", "C14", "D4", "C5", "C6", "C7", "C8", "C9"}},
};

// Resident memory of this process, from /proc/self/statm.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0;
    double resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Runs the read once through the exports; returns the statements it sent.
// With `bytesPerCell`, also the resident memory the answer holds per cell:
// measured before the connection is opened and again after it is closed
// while the host still holds every row, each time after the allocator has
// given its free pages back, so that neither the database driver's caches
// nor freed memory counts.
std::vector<std::string> ReadThroughExports(const Request& request, benchmark::State* state,
                                            double* bytesPerCell = nullptr, const std::string& name = "History")
{
    std::vector<tessel2_vector> rows(kPoints);  // the host's own, not the answer's
    ::malloc_trim(0);
    const double residentBefore = ResidentBytes();
    tessel2_connection connection = 0;
    if (EXPORT(tessel2_connectionOpen)(name.c_str(), &connection) != TESSEL2_OK) {
        std::abort();
    }
    const std::vector<tessel2_tag> tags = Tags(connection, request.path, request.names);
    std::ofstream(TheSite().TracePath(), std::ios::trunc).flush();
    if (state != nullptr) {
        state->ResumeTiming();
    }
    const tessel2_status status = EXPORT(tessel2_connectionReadHistoricalDataEx)(
        connection, tags.data(), static_cast<uint32_t>(tags.size()), static_cast<tessel2_time>(kStart), 1, kPoints,
        rows.data());
    if (state != nullptr) {
        state->PauseTiming();
    }
    if (status != TESSEL2_OK) {
        std::abort();
    }
    EXPORT(tessel2_connectionClose)(connection);
    if (bytesPerCell != nullptr) {
        ::malloc_trim(0);
        *bytesPerCell = (ResidentBytes() - residentBefore) / (static_cast<double>(kPoints) * tags.size());
    }
    for (tessel2_vector row : rows) {
        EXPORT(tessel2_vectorFree)(row);
    }
    std::ifstream trace(TheSite().TracePath());
    std::vector<std::string> statements;
    for (std::string line; std::getline(trace, line);) {
        statements.push_back(line);
    }
    return statements;
}

void AdapterThroughExports(benchmark::State& state, const Request& request)
{
    TheSite();
    const std::string connection = "History" + std::to_string(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ReadThroughExports(request, &state, nullptr, connection);
        state.ResumeTiming();
    }
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The bytes that one read (a day of one-second rows, its connection opened
// and closed) adds to the connection's log at the level of the argument.
void LogVolume(benchmark::State& state, const Request& request)
{
    TheSite();
    const std::string connection = "LogVolume" + std::to_string(state.range(0));
    const fs::path log = fs::path(TheSite().Folder()) / "Kovane" / "Tessel" / ("Verdanta_" + connection + "TesselLog.log");
    std::error_code missing;
    const auto sizeNow = [&] { return static_cast<double>(fs::exists(log) ? fs::file_size(log, missing) : 0); };
    double bytes = 0;
    for (auto _ : state) {
        const double before = sizeNow();
        ReadThroughExports(request, nullptr, nullptr, connection);
        bytes += sizeNow() - before;
    }
    state.counters["log_bytes_per_read"] = bytes / static_cast<double>(state.iterations());
}

// What one answer holds in memory: resident bytes per cell, measured on a
// read whose rows the host keeps.
void HeldAnswer(benchmark::State& state, const Request& request)
{
    TheSite();
    double bytesPerCell = 0;
    for (auto _ : state) {
        ReadThroughExports(request, nullptr, &bytesPerCell);
    }
    state.counters["resident_bytes_per_cell"] = bytesPerCell;
}

// The same statements, fetched in blocks into bound arrays and thrown away.
void BareOdbcLoop(benchmark::State& state, const Request& request)
{
    const std::vector<std::string> statements = ReadThroughExports(request, nullptr);
    SQLHENV environment = nullptr;
    SQLHDBC connection = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    SQLCHAR connect[] = "DSN=History;";
    SQLDriverConnect(connection, nullptr, connect, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    constexpr SQLULEN kBlock = 1024;
    std::vector<SQL_TIMESTAMP_STRUCT> times(kBlock);
    std::vector<std::vector<double>> values(21, std::vector<double>(kBlock));
    std::vector<std::vector<SQLLEN>> indicators(22, std::vector<SQLLEN>(kBlock));
    std::int64_t rows = 0;
    for (auto _ : state) {
        for (const std::string& text : statements) {
            SQLHSTMT statement = nullptr;
            SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
            SQLULEN fetched = 0;
            SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
            SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
            SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
            SQLSMALLINT columns = 0;
            SQLNumResultCols(statement, &columns);
            SQLBindCol(statement, 1, SQL_C_TYPE_TIMESTAMP, times.data(), sizeof(SQL_TIMESTAMP_STRUCT),
                       indicators[0].data());
            for (SQLSMALLINT c = 1; c < columns && c <= 21; ++c) {
                SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_DOUBLE, values[c - 1].data(),
                           sizeof(double), indicators[c].data());
            }
            while (SQL_SUCCEEDED(SQLFetch(statement))) {
                rows += static_cast<std::int64_t>(fetched);
            }
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
        }
    }
    state.counters["rows_per_read"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
    state.counters["statements"] = static_cast<double>(statements.size());
    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
}

// The pyodbc script over the same statements, as a separate process.
void PyodbcScript(benchmark::State& state, const Request& request)
{
    const std::vector<std::string> statements = ReadThroughExports(request, nullptr);
    const std::string file = TheSite().Folder() + "/statements-" + request.label + ".txt";
    {
        std::ofstream out(file);
        for (std::size_t i = 0; i + 1 < statements.size(); i += 2) {
            // Value columns: those between SELECT [TOP 1] and FROM, less the time.
            const std::string& prior = statements[i];
            const std::size_t from = prior.find(" FROM ");
            const std::string head = prior.substr(0, from);
            const auto columns = static_cast<int>(std::count(head.begin(), head.end(), ','));
            out << prior << "\n" << statements[i + 1] << "\n" << columns << "\n";
        }
    }
    const std::string command = std::string("/usr/bin/python3 ") + PYODBC_SCRIPT + " History " + file + " " +
                                std::to_string(kStart) + " 1 " + std::to_string(kPoints) + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the pyodbc script failed");
            return;
        }
    }
}

// Server time of one statement on the benchmark's schema, from EXPLAIN
// ANALYZE (the rows are produced but not sent).
double ServerMilliseconds(PGconn* connection, const std::string& sql)
{
    PGresult* result = PQexec(connection, ("EXPLAIN (ANALYZE, TIMING OFF) " + sql).c_str());
    double milliseconds = -1;
    for (int row = 0; result != nullptr && row < PQntuples(result); ++row) {
        const std::string line = PQgetvalue(result, row, 0);
        const std::size_t at = line.find("Execution Time: ");
        if (at != std::string::npos) {
            milliseconds = std::atof(line.c_str() + at + 16);
        }
    }
    PQclear(result);
    return milliseconds;
}

// The range statement of the one-group request as the server runs it
// (`rewritten`), or a plain scan of the same rows: every value of the 20
// parameters of path U in the same 24 hours.
void ServerStatement(benchmark::State& state, bool rewritten)
{
    if (TheSite().Postgres().empty()) {
        state.SkipWithError("needs VERDANTA_BENCH_POSTGRES");
        return;
    }
    const std::vector<std::string> statements = ReadThroughExports(kRequests[0], nullptr);
    if (statements.size() < 2) {
        state.SkipWithError("the read sent no range statement");
        return;
    }
    const std::string& range = statements[1];
    const std::size_t after = range.find("TIME<=");
    const std::string sql =
        rewritten ? verdanta_emulator::RewriteDialect(range, verdanta_emulator::SqlTarget::PostgreSql).sql
                  : "SELECT TIME, PARAMETER, NUMBER_VALUE FROM AG_C_DATA WHERE AG_PATH='U' AND " +
                        range.substr(after, range.find(" ORDER BY") - after);
    PGconn* connection = PQconnectdb(TheSite().Postgres().c_str());
    PQclear(PQexec(connection, "SET search_path TO histbench"));
    for (auto _ : state) {
        const double milliseconds = ServerMilliseconds(connection, sql);
        if (milliseconds < 0) {
            state.SkipWithError(PQerrorMessage(connection));
            break;
        }
        state.SetIterationTime(milliseconds / 1000.0);
    }
    PQfinish(connection);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("ServerRewrittenRange/one_group", ServerStatement, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("ServerPlainScan/one_group", ServerStatement, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    for (const Request& request : kRequests) {
        benchmark::RegisterBenchmark((std::string("BareOdbcLoop/") + request.label).c_str(), BareOdbcLoop, request)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("AdapterThroughExports/") + request.label).c_str(),
                                     AdapterThroughExports, request)
            ->ArgName("log_level")
            ->Arg(3)
            ->Arg(4)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("LogVolume/") + request.label).c_str(), LogVolume, request)
            ->ArgName("log_level")
            ->Arg(1)
            ->Arg(3)
            ->Arg(4)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("HeldAnswer/") + request.label).c_str(), HeldAnswer, request)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("PyodbcScript/") + request.label).c_str(), PyodbcScript, request)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Request& request : kRequests) {
        const std::string bare = std::string("BareOdbcLoop/") + request.label;
        for (const char* level : {"3", "4"}) {
            pairs.emplace_back(std::string("AdapterThroughExports/") + request.label + "/log_level:" + level, bare);
        }
        pairs.emplace_back(std::string("PyodbcScript/") + request.label, bare);
    }
    tessel_bench::RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
